#include "linux_hid_platform.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/hidraw.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "device_list.h"

namespace hidtally {
namespace {

// The interface class that hidraw nodes stand for: the one Windows calls HID.
constexpr GUID HidInterfaceClass = {
    0x4D1E55B2, 0xF16F, 0x11CF, {0x88, 0xCB, 0x00, 0x11, 0x11, 0x00, 0x00, 0x30}};

bool isHidClass(const GUID* guid) {
    return guid != nullptr && std::memcmp(guid, &HidInterfaceClass, sizeof *guid) == 0;
}

constexpr std::size_t PathOffset = offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_W, DevicePath);

// The record that HIDIOCGRAWINFO fills is the kernel's, whatever the target's
// word size: 8 bytes, the bus type at 0, the vendor at 4 and the product at 6.
// The request's number encodes that size, so it is the same on every target.
static_assert(sizeof(hidraw_devinfo) == 8);
static_assert(offsetof(hidraw_devinfo, bustype) == 0);
static_assert(offsetof(hidraw_devinfo, vendor) == 4);
static_assert(offsetof(hidraw_devinfo, product) == 6);
static_assert(HIDIOCGRAWINFO == 0x80084803u);

// The device information set: the device paths of the interfaces present
// when it was made, as the directory listed them, and their enumeration
// order. Only the (number, position) keys are sorted, not the paths, which
// keeps the sort small.
struct InterfaceSet {
    std::vector<std::string> paths;
    std::vector<std::uint64_t> order;  // N << 32 | position in paths, ascending

    std::size_t size() const { return order.size(); }
    const std::string& path(std::size_t memberIndex) const {
        return paths[static_cast<std::uint32_t>(order[memberIndex])];
    }
};

InterfaceSet* setOf(HDEVINFO handle) {
    return handle == INVALID_HANDLE_VALUE ? nullptr : static_cast<InterfaceSet*>(handle);
}

// The number N of a class entry named hidrawN; none for any other name.
bool hidrawNumber(std::string_view name, unsigned& number) {
    constexpr std::string_view Prefix = "hidraw";
    if (name.size() <= Prefix.size() || name.substr(0, Prefix.size()) != Prefix) return false;
    const char* first = name.data() + Prefix.size();
    const char* last = name.data() + name.size();
    if (!std::all_of(first, last, [](char c) { return c >= '0' && c <= '9'; })) return false;
    const auto [end, error] = std::from_chars(first, last, number);
    return error == std::errc{} && end == last;
}

// A node path is handed out with each of its bytes as a code unit of its
// own, so that the open gets back exactly the bytes of the directory entry.
// The kernel's names and /dev are plain ASCII, so the path reads as it does
// in a shell.
WCHAR wideByte(char byte) { return static_cast<WCHAR>(static_cast<unsigned char>(byte)); }

// The bytes back from such a path; false for a unit that no byte gives.
bool narrowBytes(const WCHAR* wide, std::string& bytes) {
    for (; *wide != L'\0'; ++wide) {
        // WCHAR is signed on some targets and unsigned on others: compare
        // the unit's value as unsigned, where a negative one is out of range.
        if (static_cast<std::make_unsigned_t<WCHAR>>(*wide) > 0xFF) return false;
        bytes.push_back(static_cast<char>(static_cast<unsigned char>(*wide)));
    }
    return true;
}

// The class directory, open while it is read. Read with the C library's own
// calls: std::filesystem would be most of the program.
struct DirectoryClose {
    void operator()(DIR* directory) const { ::closedir(directory); }
};
using Directory = std::unique_ptr<DIR, DirectoryClose>;

// Adds the node of every hidrawN entry of the class directory to the set.
// False when the directory exists but cannot be read; none at all when it
// does not exist, since then hidraw has no node.
bool readClassEntries(const std::string& classDirectory, const std::string& deviceDirectory,
                      InterfaceSet& set) {
    Directory directory(::opendir(classDirectory.c_str()));
    if (!directory) return errno == ENOENT;
    for (;;) {
        // readdir64 whatever the target's file offsets: where they are 32-bit
        // (armhf without _FILE_OFFSET_BITS=64), plain readdir fails with
        // EOVERFLOW on a file system whose directory offsets need 64 bits,
        // as a 32-bit program on a 64-bit kernel meets them.
        errno = 0;
        const dirent64* entry = ::readdir64(directory.get());
        if (entry == nullptr) return errno == 0;
        unsigned number = 0;
        if (!hidrawNumber(entry->d_name, number)) continue;
        set.order.push_back(std::uint64_t{number} << 32 | set.paths.size());
        set.paths.push_back(deviceDirectory + "/" + entry->d_name);
    }
}

HANDLE handleOf(int descriptor) {
    return descriptor < 0 ? INVALID_HANDLE_VALUE
                          // The descriptor is the handle's value, as Windows' handles are numbers.
                          : reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(descriptor));  // NOLINT(performance-no-int-to-ptr)
}

}  // namespace

LinuxHidPlatform::LinuxHidPlatform(std::string classDirectory, std::string deviceDirectory)
    : classDirectory_(std::move(classDirectory)), deviceDirectory_(std::move(deviceDirectory)) {}

int LinuxHidPlatform::descriptorOf(HANDLE handle) {
    return static_cast<int>(reinterpret_cast<std::intptr_t>(handle));
}

void LinuxHidPlatform::getHidGuid(GUID* hidGuid) { *hidGuid = HidInterfaceClass; }

HDEVINFO LinuxHidPlatform::getClassDevs(const GUID* classGuid, PCWSTR enumerator, HWND parent,
                                        DWORD flags) {
    (void)parent;
    if (!isHidClass(classGuid) || enumerator != nullptr ||
        flags != (DIGCF_PRESENT | DIGCF_DEVICEINTERFACE)) {
        return INVALID_HANDLE_VALUE;
    }

    auto set = std::make_unique<InterfaceSet>();
    if (!readClassEntries(classDirectory_, deviceDirectory_, *set)) return INVALID_HANDLE_VALUE;
    std::sort(set->order.begin(), set->order.end());
    return set.release();
}

BOOL LinuxHidPlatform::enumDeviceInterfaces(HDEVINFO deviceInfoSet, PSP_DEVINFO_DATA deviceInfo,
                                            const GUID* interfaceClassGuid, DWORD memberIndex,
                                            PSP_DEVICE_INTERFACE_DATA interfaceData) {
    const InterfaceSet* set = setOf(deviceInfoSet);
    if (set == nullptr || deviceInfo != nullptr || !isHidClass(interfaceClassGuid) ||
        interfaceData == nullptr || interfaceData->cbSize != sizeof *interfaceData) {
        return FALSE;
    }
    if (memberIndex >= set->size()) return FALSE;
    interfaceData->InterfaceClassGuid = HidInterfaceClass;
    interfaceData->Flags = 1;  // active
    interfaceData->Reserved = ULONG_PTR{memberIndex};
    return TRUE;
}

BOOL LinuxHidPlatform::getDeviceInterfaceDetail(HDEVINFO deviceInfoSet,
                                                PSP_DEVICE_INTERFACE_DATA interfaceData,
                                                PSP_DEVICE_INTERFACE_DETAIL_DATA_W detail,
                                                DWORD detailSize, PDWORD requiredSize,
                                                PSP_DEVINFO_DATA deviceInfo) {
    const InterfaceSet* set = setOf(deviceInfoSet);
    if (set == nullptr || deviceInfo != nullptr || interfaceData == nullptr ||
        interfaceData->Reserved >= set->size()) {
        return FALSE;
    }
    const std::string& path = set->path(interfaceData->Reserved);
    const std::size_t needed = PathOffset + (path.size() + 1) * sizeof(WCHAR);
    if (requiredSize != nullptr) *requiredSize = static_cast<DWORD>(needed);
    // As SetupAPI: no buffer, or one too small, reports the size and fails.
    if (detail == nullptr || detailSize < needed) return FALSE;
    if (detail->cbSize != sizeof *detail) return FALSE;
    std::transform(path.begin(), path.end(), detail->DevicePath, wideByte);
    detail->DevicePath[path.size()] = L'\0';
    return TRUE;
}

HANDLE LinuxHidPlatform::createFile(LPCWSTR path, DWORD access, DWORD shareMode,
                                    LPSECURITY_ATTRIBUTES security, DWORD creation,
                                    DWORD flagsAndAttributes, HANDLE templateFile) {
    // Nodes have no sharing modes; a device is always opened as it exists.
    (void)shareMode;
    if (path == nullptr || security != nullptr || creation != OPEN_EXISTING ||
        flagsAndAttributes != 0 || templateFile != nullptr) {
        return INVALID_HANDLE_VALUE;
    }
    int mode;
    switch (access) {
        case GENERIC_READ | GENERIC_WRITE: mode = O_RDWR; break;
        case GENERIC_READ: mode = O_RDONLY; break;
        case GENERIC_WRITE: mode = O_WRONLY; break;
        default: return INVALID_HANDLE_VALUE;
    }
    std::string node;
    if (!narrowBytes(path, node)) return INVALID_HANDLE_VALUE;
    return handleOf(::open(node.c_str(), mode | O_CLOEXEC));
}

BOOLEAN LinuxHidPlatform::getAttributes(HANDLE device, PHIDD_ATTRIBUTES attributes) {
    if (attributes == nullptr || device == INVALID_HANDLE_VALUE) return FALSE;
    hidraw_devinfo info{};
    if (::ioctl(descriptorOf(device), HIDIOCGRAWINFO, &info) < 0) return FALSE;
    // The kernel hands the ids over as signed 16-bit fields; their bits are the ids.
    attributes->VendorID = static_cast<USHORT>(info.vendor);
    attributes->ProductID = static_cast<USHORT>(info.product);
    attributes->VersionNumber = 0;  // hidraw does not report it
    return TRUE;
}

BOOL LinuxHidPlatform::closeHandle(HANDLE handle) {
    if (handle == INVALID_HANDLE_VALUE) return FALSE;
    return ::close(descriptorOf(handle)) == 0 ? TRUE : FALSE;
}

BOOL LinuxHidPlatform::destroyDeviceInfoList(HDEVINFO deviceInfoSet) {
    InterfaceSet* set = setOf(deviceInfoSet);
    if (set == nullptr) return FALSE;
    delete set;
    return TRUE;
}

HidPlatform& systemHidPlatform() {
    static LinuxHidPlatform platform("/sys/class/hidraw", "/dev");
    return platform;
}

}  // namespace hidtally
