// The hidraw backend against a tree of its own standing in for
// /sys/class/hidraw and /dev. This machine has no HID devices, so the ioctl
// always fails on the nodes here; an accepted identity is answered through
// the seam instead, on top of the backend's real walk, open and close.
#include "linux_hid_platform.h"

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "device_list.h"
#include "interfaces.h"

// The C library's directory reading, with faults brought in while a test
// asks for them; otherwise it is the library's own.
namespace {
struct DirectoryFaults {
    int readdir64EntriesBeforeFailure = -1;  // -1: none
    // As plain readdir fails, with EOVERFLOW, for a program with 32-bit file
    // offsets on a file system whose directory offsets need 64 bits (ext4
    // on a 64-bit kernel), whatever file system the tests run on.
    bool readdirOverflows = false;
} directoryFaults;

template <typename Call>
Call libraryCall(const char* name) {
    return reinterpret_cast<Call>(::dlsym(RTLD_NEXT, name));
}
}  // namespace

extern "C" dirent64* readdir64(DIR* directory) {
    static const auto library = libraryCall<dirent64* (*)(DIR*)>("readdir64");
    int& left = directoryFaults.readdir64EntriesBeforeFailure;
    if (left == 0) {
        errno = EIO;
        return nullptr;
    }
    if (left > 0) --left;
    return library(directory);
}

#ifndef __USE_FILE_OFFSET64  // otherwise readdir is readdir64
extern "C" dirent* readdir(DIR* directory) {
    static const auto library = libraryCall<dirent* (*)(DIR*)>("readdir");
    if (directoryFaults.readdirOverflows) {
        errno = EOVERFLOW;
        return nullptr;
    }
    return library(directory);
}
#endif

namespace hidtally::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A class directory and a device directory in a fresh temporary folder,
// whose name has bytes above 0x7F (UTF-8), which the paths must keep.
class HidrawTree {
public:
    HidrawTree() {
        std::string pattern = (fs::temp_directory_path() / "hidtally-hidraw-ボード-XXXXXX").string();
        root_ = ::mkdtemp(pattern.data());
        fs::create_directories(classDirectory());
        fs::create_directories(deviceDirectory());
    }
    ~HidrawTree() {
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }

    fs::path classDirectory() const { return root_ / "sys/class/hidraw"; }
    fs::path deviceDirectory() const { return root_ / "dev"; }
    // A node's device path as the backend hands it out: each byte a unit.
    std::wstring node(const std::string& name) const {
        const std::string bytes = (deviceDirectory() / name).string();
        std::wstring path;
        for (const char byte : bytes) {
            path.push_back(static_cast<wchar_t>(static_cast<unsigned char>(byte)));
        }
        return path;
    }

    // A class entry, as the kernel makes one for every hidraw node.
    void addClassEntry(const std::string& name) const {
        fs::create_directory(classDirectory() / name);
    }
    // A node that opens but is no hidraw device: the ioctl fails on it.
    void addPlainNode(const std::string& name) const {
        std::ofstream(deviceDirectory() / name) << "not a device";
    }

    LinuxHidPlatform platform() const {
        return LinuxHidPlatform(classDirectory().string(), deviceDirectory().string());
    }

private:
    fs::path root_;
};

// The set of present HID interfaces, asked for as the scan asks, and a
// record for enumerating it.
struct PresentSet {
    explicit PresentSet(HidPlatform& platform) {
        platform.getHidGuid(&hid);
        set = platform.getClassDevs(&hid, nullptr, nullptr, 0x12);
        interfaceData.cbSize = sizeof interfaceData;
    }
    GUID hid{};
    HDEVINFO set;
    SP_DEVICE_INTERFACE_DATA interfaceData{};
};

// The device paths of the set that the backend makes now, walked as the scan
// walks it, through the size query and the fetch.
std::vector<std::wstring> enumeratedPaths(HidPlatform& platform) {
    PresentSet present(platform);
    const HDEVINFO set = present.set;
    if (set == INVALID_HANDLE_VALUE) return {L"<no set>"};
    std::vector<std::wstring> paths;
    for (DWORD index = 0;; ++index) {
        SP_DEVICE_INTERFACE_DATA& interfaceData = present.interfaceData;
        if (!platform.enumDeviceInterfaces(set, nullptr, &present.hid, index, &interfaceData)) {
            break;
        }
        DWORD size = 0;
        EXPECT_FALSE(platform.getDeviceInterfaceDetail(set, &interfaceData, nullptr, 0, &size,
                                                       nullptr));
        std::vector<unsigned char> buffer(size);
        auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_W*>(buffer.data());
        detail->cbSize = sizeof *detail;
        if (!platform.getDeviceInterfaceDetail(set, &interfaceData, detail, size, &size, nullptr)) {
            paths.push_back(L"<fetch failed>");
        } else {
            paths.emplace_back(detail->DevicePath);
        }
    }
    platform.destroyDeviceInfoList(set);
    return paths;
}

// The open descriptors, as /proc lists them: a build system's chroot may
// have no /proc mounted, and the tests that count them are skipped there.
constexpr const char* descriptorFolder = "/proc/self/fd";
bool descriptorsListed() {
    std::error_code error;
    return fs::is_directory(descriptorFolder, error);
}
int openDescriptors() {
    return static_cast<int>(std::distance(fs::directory_iterator(descriptorFolder),
                                          fs::directory_iterator()));
}
constexpr const char* descriptorsMissing =
    "/proc/self/fd, which counts the open descriptors, is missing: the /proc file system is not "
    "mounted here (mount -t proc proc /proc)";

TEST(HidrawSet, IsTheHidrawEntriesInAscendingNumberWithTheirDevicePaths) {
    HidrawTree tree;
    for (const char* name : {"hidraw10", "hidraw2", "hidraw0", "hidraw1", "hidraw", "hidrawx",
                             "hidraw3a", "event3", "hidraw-4"}) {
        tree.addClassEntry(name);
    }
    LinuxHidPlatform platform = tree.platform();

    EXPECT_THAT(enumeratedPaths(platform),
                ElementsAre(tree.node("hidraw0"), tree.node("hidraw1"), tree.node("hidraw2"),
                            tree.node("hidraw10")));
}

TEST(HidrawSet, IsOneSnapshotTakenWhenTheSetIsMade) {
    HidrawTree tree;
    tree.addClassEntry("hidraw0");
    tree.addClassEntry("hidraw1");
    LinuxHidPlatform platform = tree.platform();

    PresentSet present(platform);
    ASSERT_NE(present.set, INVALID_HANDLE_VALUE);
    fs::remove(tree.classDirectory() / "hidraw0");
    tree.addClassEntry("hidraw7");

    DWORD count = 0;
    while (platform.enumDeviceInterfaces(present.set, nullptr, &present.hid, count,
                                         &present.interfaceData)) {
        ++count;
    }
    EXPECT_EQ(count, 2u);
    EXPECT_TRUE(platform.destroyDeviceInfoList(present.set));
}

TEST(HidrawSet, WithoutAClassDirectoryNoInterfaceIsPresent) {
    HidrawTree tree;
    fs::remove(tree.classDirectory());
    LinuxHidPlatform platform = tree.platform();
    EXPECT_THAT(enumeratedPaths(platform), IsEmpty());

    DeviceList list;
    EXPECT_EQ(list.scan(platform), 0u);
    EXPECT_EQ(list.head, nullptr);
}

// A class directory that is there but cannot be read in full gives no set,
// not the part that was read: the scan then finds nothing and says so.
TEST(HidrawSet, IsNoneWhereTheClassDirectoryCannotBeReadInFull) {
    HidrawTree tree;
    for (const char* name : {"hidraw0", "hidraw1", "hidraw2", "hidraw3"}) tree.addClassEntry(name);
    LinuxHidPlatform platform = tree.platform();

    directoryFaults.readdir64EntriesBeforeFailure = 3;
    EXPECT_THAT(enumeratedPaths(platform), ElementsAre(L"<no set>")) << "failing part way";
    directoryFaults.readdir64EntriesBeforeFailure = -1;

    fs::remove_all(tree.classDirectory());
    std::ofstream(tree.classDirectory()) << "not a directory";  // ENOTDIR
    EXPECT_THAT(enumeratedPaths(platform), ElementsAre(L"<no set>")) << "a regular file";
}

// The listing takes readdir64 on every target: with 32-bit file offsets,
// plain readdir fails on a file system whose directory offsets need 64 bits.
TEST(HidrawSet, IsListedWhateverTheFileSystemsDirectoryOffsets) {
    HidrawTree tree;
    tree.addClassEntry("hidraw4");
    LinuxHidPlatform platform = tree.platform();
    directoryFaults.readdirOverflows = true;
    const std::vector<std::wstring> paths = enumeratedPaths(platform);
    directoryFaults.readdirOverflows = false;
    EXPECT_THAT(paths, ElementsAre(tree.node("hidraw4")));
}

// What the scan does through the backend: every open and close goes to the
// real backend; identities are answered here for the nodes named in
// `identities`, after the backend's own ioctl has been tried.
class ObservedHidraw : public LinuxHidPlatform {
public:
    using LinuxHidPlatform::LinuxHidPlatform;

    std::map<std::wstring, USHORT> productOf;  // nodes answered as vendor 0x1352
    std::vector<std::wstring> attempted;
    int opened = 0;
    int closed = 0;
    int ioctlsAnswered = 0;
    std::vector<int> openFlags;  // file status and descriptor flags of each open

    HANDLE createFile(LPCWSTR path, DWORD access, DWORD shareMode, LPSECURITY_ATTRIBUTES security,
                      DWORD creation, DWORD flags, HANDLE templateFile) override {
        attempted.emplace_back(path);
        HANDLE handle = LinuxHidPlatform::createFile(path, access, shareMode, security, creation,
                                                     flags, templateFile);
        if (handle != INVALID_HANDLE_VALUE) {
            ++opened;
            const int descriptor = descriptorOf(handle);
            openFlags.push_back((::fcntl(descriptor, F_GETFL) & O_ACCMODE) |
                                ((::fcntl(descriptor, F_GETFD) & FD_CLOEXEC) ? O_CLOEXEC : 0));
            handles_[handle] = path;
        }
        return handle;
    }
    BOOLEAN getAttributes(HANDLE device, PHIDD_ATTRIBUTES attributes) override {
        if (LinuxHidPlatform::getAttributes(device, attributes)) ++ioctlsAnswered;
        const auto answer = productOf.find(handles_[device]);
        if (answer == productOf.end()) return FALSE;
        attributes->VendorID = 0x1352;
        attributes->ProductID = answer->second;
        return TRUE;
    }
    BOOL closeHandle(HANDLE handle) override {
        const BOOL done = LinuxHidPlatform::closeHandle(handle);
        if (done) ++closed;
        return done;
    }

private:
    std::map<HANDLE, std::wstring> handles_;
};

TEST(HidrawScan, SkipsPlainAndMissingNodesAndClosesEveryDescriptor) {
    if (!descriptorsListed()) GTEST_SKIP() << descriptorsMissing;
    HidrawTree tree;
    for (const char* name : {"hidraw0", "hidraw1", "hidraw2"}) tree.addClassEntry(name);
    tree.addPlainNode("hidraw0");  // opens; the ioctl fails
    tree.addPlainNode("hidraw2");  // hidraw1 has no node at all
    ObservedHidraw platform(tree.classDirectory().string(), tree.deviceDirectory().string());
    const int before = openDescriptors();

    DeviceList list;
    EXPECT_EQ(list.scan(platform), 0u);
    EXPECT_EQ(list.head, nullptr);

    EXPECT_THAT(platform.attempted,
                ElementsAre(tree.node("hidraw0"), tree.node("hidraw1"), tree.node("hidraw2")));
    EXPECT_EQ(platform.opened, 2);
    EXPECT_EQ(platform.closed, 2);
    EXPECT_EQ(platform.ioctlsAnswered, 0);
    EXPECT_THAT(platform.openFlags, ElementsAre(O_RDWR | O_CLOEXEC, O_RDWR | O_CLOEXEC));
    EXPECT_EQ(openDescriptors(), before);
}

TEST(HidrawScan, ListsTheNodesOfAcceptedIdentitiesInNumberOrder) {
    if (!descriptorsListed()) GTEST_SKIP() << descriptorsMissing;
    HidrawTree tree;
    for (const char* name : {"hidraw11", "hidraw3", "hidraw7", "hidraw9"}) {
        tree.addClassEntry(name);
        tree.addPlainNode(name);
    }
    ObservedHidraw platform(tree.classDirectory().string(), tree.deviceDirectory().string());
    platform.productOf = {{tree.node("hidraw11"), 0x0121}, {tree.node("hidraw3"), 0x0120},
                          {tree.node("hidraw9"), 0x0999}};
    const int before = openDescriptors();

    DeviceList list;
    EXPECT_EQ(list.scan(platform), 2u);
    EXPECT_THAT(pathsOf(list), ElementsAre(tree.node("hidraw3"), tree.node("hidraw11")));
    EXPECT_EQ(platform.closed, 4);
    EXPECT_EQ(openDescriptors(), before);
}

TEST(HidrawDetail, AnswersTheSizeQueryAndRefusesShortBuffersAsSetupApiDoes) {
    HidrawTree tree;
    tree.addClassEntry("hidraw5");
    LinuxHidPlatform platform = tree.platform();
    PresentSet present(platform);
    const HDEVINFO set = present.set;
    SP_DEVICE_INTERFACE_DATA& interfaceData = present.interfaceData;
    ASSERT_NE(set, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(platform.enumDeviceInterfaces(set, nullptr, &present.hid, 0, &interfaceData));

    const std::wstring path = tree.node("hidraw5");
    const DWORD needed = static_cast<DWORD>(offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_W, DevicePath) +
                                            (path.size() + 1) * sizeof(WCHAR));
    DWORD size = 0;
    EXPECT_FALSE(platform.getDeviceInterfaceDetail(set, &interfaceData, nullptr, 0, &size, nullptr));
    EXPECT_EQ(size, needed);

    std::vector<unsigned char> buffer(needed);
    auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_W*>(buffer.data());
    detail->cbSize = sizeof *detail;
    EXPECT_FALSE(platform.getDeviceInterfaceDetail(set, &interfaceData, detail, needed - 1, &size,
                                                   nullptr));
    detail->cbSize = needed;  // the buffer's size is not the record's fixed part
    EXPECT_FALSE(platform.getDeviceInterfaceDetail(set, &interfaceData, detail, needed, &size,
                                                   nullptr));
    detail->cbSize = sizeof *detail;
    ASSERT_TRUE(platform.getDeviceInterfaceDetail(set, &interfaceData, detail, needed, &size,
                                                  nullptr));
    EXPECT_EQ(std::wstring(detail->DevicePath), path);

    interfaceData.cbSize = 0;
    EXPECT_FALSE(platform.enumDeviceInterfaces(set, nullptr, &present.hid, 0, &interfaceData));
    EXPECT_TRUE(platform.destroyDeviceInfoList(set));
}

}  // namespace
}  // namespace hidtally::testing
