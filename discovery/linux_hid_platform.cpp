#include "linux_hid_platform.h"

#include <fcntl.h>
#include <linux/hidraw.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string_view>
#include <system_error>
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

// The device information set: the device paths of the interfaces present
// when it was made, in enumeration order.
struct InterfaceSet {
    std::vector<std::wstring> paths;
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

// A node path keeps its bytes as code units of their own, so that the open
// gets back exactly the bytes of the directory entry. The kernel's names and
// /dev are plain ASCII, so the path reads as it does in a shell.
std::wstring wideBytes(const std::string& bytes) {
    std::wstring wide(bytes.size(), L'\0');
    std::transform(bytes.begin(), bytes.end(), wide.begin(),
                   [](char c) { return static_cast<wchar_t>(static_cast<unsigned char>(c)); });
    return wide;
}

// The bytes back from such a path; false for a unit that no byte gives.
bool narrowBytes(const WCHAR* wide, std::string& bytes) {
    for (; *wide != L'\0'; ++wide) {
        if (*wide < 0 || *wide > 0xFF) return false;
        bytes.push_back(static_cast<char>(static_cast<unsigned char>(*wide)));
    }
    return true;
}

HANDLE handleOf(int descriptor) {
    return descriptor < 0 ? INVALID_HANDLE_VALUE
                          : reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(descriptor));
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

    // No class directory: hidraw has no node at all, so no interface is present.
    std::error_code error;
    std::vector<std::pair<unsigned, std::string>> entries;
    std::filesystem::directory_iterator entry(classDirectory_, error);
    if (error == std::errc::no_such_file_or_directory) error.clear();
    if (error) return INVALID_HANDLE_VALUE;
    for (; entry != std::filesystem::directory_iterator(); entry.increment(error)) {
        std::string name = entry->path().filename().native();
        unsigned number = 0;
        if (hidrawNumber(name, number)) entries.emplace_back(number, std::move(name));
    }
    if (error) return INVALID_HANDLE_VALUE;
    std::sort(entries.begin(), entries.end());

    auto set = std::make_unique<InterfaceSet>();
    set->paths.reserve(entries.size());
    for (const auto& [number, name] : entries) {
        set->paths.push_back(wideBytes(deviceDirectory_ + "/" + name));
    }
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
    if (memberIndex >= set->paths.size()) return FALSE;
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
        interfaceData->Reserved >= set->paths.size()) {
        return FALSE;
    }
    const std::wstring& path = set->paths[interfaceData->Reserved];
    const std::size_t needed = PathOffset + (path.size() + 1) * sizeof(WCHAR);
    if (requiredSize != nullptr) *requiredSize = static_cast<DWORD>(needed);
    // As SetupAPI: no buffer, or one too small, reports the size and fails.
    if (detail == nullptr || detailSize < needed) return FALSE;
    if (detail->cbSize != sizeof *detail) return FALSE;
    std::copy(path.begin(), path.end(), detail->DevicePath);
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
