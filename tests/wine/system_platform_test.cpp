// The scan against a real implementation of the Windows API: Wine's SetupAPI,
// HID library and kernel, with Wine's own HID devices present.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cwchar>
#include <map>
#include <string>
#include <vector>

#include "device_list.h"
#include "interfaces.h"
#include "windows_hid_platform.h"

namespace hidtally::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::Ge;
using ::testing::StartsWith;

// Passes every call on to Windows and records how each went. One interface,
// chosen by its place among those whose attributes were read, is answered
// with the USB-IO2 identity, so that the accepted path runs on real calls.
class RecordingPlatform : public WindowsHidPlatform {
public:
    explicit RecordingPlatform(int acceptedRead) : acceptedRead_(acceptedRead) {}

    int setsMade = 0, setsDestroyed = 0;
    int enumerated = 0, sizesReported = 0, fetched = 0;
    int handlesOpened = 0, handlesClosed = 0, attributesRead = 0;
    std::vector<std::wstring> fetchedPaths;
    std::wstring acceptedPath;

    HDEVINFO getClassDevs(const GUID* classGuid, PCWSTR enumerator, HWND parent,
                          DWORD flags) override {
        HDEVINFO set = WindowsHidPlatform::getClassDevs(classGuid, enumerator, parent, flags);
        if (set != INVALID_HANDLE_VALUE) ++setsMade;
        return set;
    }
    BOOL enumDeviceInterfaces(HDEVINFO set, PSP_DEVINFO_DATA deviceInfo, const GUID* guid,
                              DWORD memberIndex, PSP_DEVICE_INTERFACE_DATA data) override {
        const BOOL found =
            WindowsHidPlatform::enumDeviceInterfaces(set, deviceInfo, guid, memberIndex, data);
        if (found) ++enumerated;
        return found;
    }
    BOOL getDeviceInterfaceDetail(HDEVINFO set, PSP_DEVICE_INTERFACE_DATA data,
                                  PSP_DEVICE_INTERFACE_DETAIL_DATA_W detail, DWORD detailSize,
                                  PDWORD requiredSize, PSP_DEVINFO_DATA deviceInfo) override {
        const BOOL ok = WindowsHidPlatform::getDeviceInterfaceDetail(set, data, detail, detailSize,
                                                                     requiredSize, deviceInfo);
        if (detail == nullptr && requiredSize != nullptr && *requiredSize > 0) ++sizesReported;
        if (detail != nullptr && ok) {
            ++fetched;
            fetchedPaths.emplace_back(detail->DevicePath);
        }
        return ok;
    }
    HANDLE createFile(LPCWSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                      DWORD creation, DWORD flags, HANDLE templateFile) override {
        HANDLE handle = WindowsHidPlatform::createFile(path, access, share, security, creation,
                                                       flags, templateFile);
        if (handle != INVALID_HANDLE_VALUE) {
            ++handlesOpened;
            openPaths_[handle] = path;
        }
        return handle;
    }
    BOOLEAN getAttributes(HANDLE device, PHIDD_ATTRIBUTES attributes) override {
        const BOOLEAN ok = WindowsHidPlatform::getAttributes(device, attributes);
        if (ok && attributesRead++ == acceptedRead_) {
            attributes->VendorID = TargetVendorId;
            attributes->ProductID = TargetProductIds[1];
            acceptedPath = openPaths_[device];
        }
        return ok;
    }
    BOOL closeHandle(HANDLE handle) override {
        const BOOL ok = WindowsHidPlatform::closeHandle(handle);
        if (ok) {
            ++handlesClosed;
            openPaths_.erase(handle);
        }
        return ok;
    }
    BOOL destroyDeviceInfoList(HDEVINFO set) override {
        const BOOL ok = WindowsHidPlatform::destroyDeviceInfoList(set);
        if (ok) ++setsDestroyed;
        return ok;
    }

private:
    int acceptedRead_;
    std::map<HANDLE, std::wstring> openPaths_;
};

// Wine's HID stack does not enforce share modes, but its files do. This
// platform hands the scan, for each interface Windows presents, the path of
// a file instead of the device's, and looks at each handle that the scan's
// open through the backend made of it: what the real CreateFileW was given.
class FileBackedPlatform : public WindowsHidPlatform {
public:
    struct Opened {
        bool read = false, written = false, synchronous = false, sharedForReadAndWrite = false;
    };

    FileBackedPlatform() {
        wchar_t folder[MAX_PATH];
        GetTempPathW(MAX_PATH, folder);
        GetTempFileNameW(folder, L"hid", 0, existing_);  // made, empty
        GetTempFileNameW(folder, L"hid", 0, missing_);
        DeleteFileW(missing_);
    }
    ~FileBackedPlatform() override { DeleteFileW(existing_); }

    const wchar_t* missing() const { return missing_; }
    std::vector<Opened> opened;

    // The first interface is the file, every later one a file that is not there.
    BOOL getDeviceInterfaceDetail(HDEVINFO set, PSP_DEVICE_INTERFACE_DATA data,
                                  PSP_DEVICE_INTERFACE_DETAIL_DATA_W detail, DWORD detailSize,
                                  PDWORD requiredSize, PSP_DEVINFO_DATA deviceInfo) override {
        const wchar_t* file = fetches_ == 0 ? existing_ : missing_;
        const DWORD fileSize =
            static_cast<DWORD>(sizeof(DWORD) + (std::wcslen(file) + 1) * sizeof(wchar_t));
        const BOOL ok = WindowsHidPlatform::getDeviceInterfaceDetail(set, data, detail, detailSize,
                                                                     requiredSize, deviceInfo);
        if (detail == nullptr) {
            if (requiredSize != nullptr && *requiredSize < fileSize) *requiredSize = fileSize;
            return ok;
        }
        if (!ok || detailSize < fileSize) return FALSE;
        ++fetches_;
        std::wcscpy(detail->DevicePath, file);
        return TRUE;
    }

    BOOLEAN getAttributes(HANDLE device, PHIDD_ATTRIBUTES) override {
        Opened seen;
        DWORD done = 0;
        char byte = 'h';
        seen.written = WriteFile(device, &byte, 1, &done, nullptr) && done == 1;
        // A synchronous handle keeps the file's position.
        seen.synchronous = SetFilePointer(device, 0, nullptr, FILE_CURRENT) == 1;
        SetFilePointer(device, 0, nullptr, FILE_BEGIN);
        byte = 0;
        seen.read = ReadFile(device, &byte, 1, &done, nullptr) && done == 1 && byte == 'h';
        HANDLE beside = CreateFileW(existing_, GENERIC_READ | GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                                    nullptr);
        seen.sharedForReadAndWrite = beside != INVALID_HANDLE_VALUE;
        if (beside != INVALID_HANDLE_VALUE) CloseHandle(beside);
        opened.push_back(seen);
        return FALSE;
    }

private:
    wchar_t existing_[MAX_PATH] = {};
    wchar_t missing_[MAX_PATH] = {};
    int fetches_ = 0;
};

TEST(SystemPlatform, OpensForReadingAndWritingWithReadAndWriteSharingAnExistingPathOnly) {
    FileBackedPlatform platform;
    DeviceList list;
    EXPECT_EQ(list.scan(platform), 0u);

    ASSERT_EQ(platform.opened.size(), 1u) << "the file opened once, the missing one never";
    const FileBackedPlatform::Opened& seen = platform.opened[0];
    EXPECT_TRUE(seen.read) << "no read access";
    EXPECT_TRUE(seen.written) << "no write access";
    EXPECT_TRUE(seen.synchronous) << "not a plain synchronous handle";
    EXPECT_TRUE(seen.sharedForReadAndWrite) << "not opened with read and write sharing";
    EXPECT_EQ(GetFileAttributesW(platform.missing()), INVALID_FILE_ATTRIBUTES)
        << "the open made a file that was not there";
    DeleteFileW(platform.missing());
}

TEST(SystemPlatform, FindsNoUsbIo2AmongWinesOwnHidDevices) {
    DeviceList list;
    EXPECT_EQ(list.scan(), 0u);
    EXPECT_EQ(list.head, nullptr);
    EXPECT_EQ(list.tail, nullptr);
}

TEST(SystemPlatform, WalksOpensAndReadsEveryPresentInterface) {
    RecordingPlatform platform(-1);
    DeviceList list;

    EXPECT_EQ(list.scan(platform), 0u);

    // Wine presents two HID interfaces; every one of them must get through
    // the size query, the fetch, the open and the attribute read.
    EXPECT_THAT(platform.enumerated, Ge(2));
    EXPECT_EQ(platform.sizesReported, platform.enumerated);
    EXPECT_EQ(platform.fetched, platform.enumerated);
    EXPECT_EQ(platform.handlesOpened, platform.enumerated);
    EXPECT_EQ(platform.attributesRead, platform.enumerated);
    EXPECT_EQ(platform.handlesClosed, platform.handlesOpened);
    EXPECT_EQ(platform.setsMade, 1);
    EXPECT_EQ(platform.setsDestroyed, 1);
    for (const std::wstring& path : platform.fetchedPaths) EXPECT_THAT(path, StartsWith(L"\\\\?\\hid#"));
}

TEST(SystemPlatform, ListsAnAcceptedInterfaceWithThePathWindowsReported) {
    RecordingPlatform platform(1);  // the second interface read
    DeviceList list;

    EXPECT_EQ(list.scan(platform), 1u);

    ASSERT_FALSE(platform.acceptedPath.empty());
    ASSERT_THAT(platform.fetchedPaths.size(), Ge(2u));
    EXPECT_EQ(platform.acceptedPath, platform.fetchedPaths[1]);
    EXPECT_THAT(pathsOf(list), ElementsAre(platform.acceptedPath));
    EXPECT_EQ(platform.handlesClosed, platform.handlesOpened);
    EXPECT_EQ(platform.setsDestroyed, 1);
}

// The handles the process holds. GetProcessHandleCount would say, but Wine 8
// answers it with 0 whatever is open; so each handle value is asked about.
// Handle values are small multiples of 4, the lowest free one handed out
// first, so the first 16384 values cover every handle a test process has.
DWORD openHandles() {
    DWORD count = 0;
    for (ULONG_PTR value = 4; value < 0x10000; value += 4) {
        DWORD flags = 0;
        if (GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags)) ++count;
    }
    return count;
}

// Every handle a scan opens is closed again, as the process itself counts
// them: after scans it holds as many as before. The first scan loads HID and
// whatever SetupAPI keeps for the process, so the count starts after it.
// Under simulated boards (HIDTALLY_EXPECTED_USB_IO2 says how many), the
// accepted interfaces are among those opened and closed.
TEST(SystemScan, LeavesTheProcessWithTheHandlesItHadBefore) {
    const char* expected = std::getenv("HIDTALLY_EXPECTED_USB_IO2");
    const auto boards = static_cast<std::uint32_t>(expected ? std::strtoul(expected, nullptr, 10) : 0);
    {
        DeviceList first;
        EXPECT_EQ(first.scan(), boards);
    }
    const DWORD before = openHandles();
    ASSERT_GT(before, 0u) << "no handle found at all: the count cannot see them";
    for (int run = 0; run < 5; ++run) {
        DeviceList list;
        EXPECT_EQ(list.scan(), boards);
    }
    const DWORD after = openHandles();
    EXPECT_EQ(after, before) << "handles held before five scans: " << before << ", after: " << after;
}

}  // namespace
}  // namespace hidtally::testing
