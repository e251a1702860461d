// A scripted HID platform for the scan: it answers each call from a list of
// interfaces, checks every argument the scan passes against what the Windows
// calls require, and keeps count of what was made and released. Once made, it
// allocates nothing while answering (unless it records a violation), so that
// the allocations a test counts are the scan's own.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "hid_platform.h"

namespace hidtally::testing {

// The record sizes that the scan must hand to the platform on this target.
struct TargetLayout {
    DWORD interfaceDataSize;
    DWORD detailFixedSize;
    ULONG attributesSize;
};
TargetLayout targetLayout();

// The HID interface class GUID, {4D1E55B2-F16F-11CF-88CB-001111000030}.
extern const GUID HidGuid;

struct FakeInterface {
    std::wstring path;
    USHORT vendorId = 0x1352;
    USHORT productId = 0x0120;
    USHORT versionNumber = 0x0100;

    // The size query's answer: unset, the size this path needs; set, that
    // value. With sizeReported false the query writes no size at all.
    std::optional<DWORD> reportedSize;
    bool sizeReported = true;
    // The fetch writes no terminator: a larger buffer than the path needs
    // holds filler units behind it, to the end.
    bool unterminated = false;
    // The fetch writes the path's units and nothing else, no terminator
    // either: the rest of the buffer keeps whatever the scan left in it.
    bool writesOnlyThePath = false;

    bool fetchFails = false;
    bool openFails = false;
    // HidD_GetAttributes fills in the ids, then reports failure.
    bool attributesFail = false;
};

class FakeHidPlatform : public HidPlatform {
public:
    explicit FakeHidPlatform(std::vector<FakeInterface> interfaces = {});

    // Script beyond the interfaces themselves.
    bool setUnavailable = false;
    std::optional<DWORD> enumerationFailsAt;

    // What the scan did.
    std::vector<std::string> violations;
    std::vector<DWORD> enumeratedIndexes;
    std::vector<std::size_t> openedInterfaces;  // by position in the script
    int setsMade = 0;
    int setsDestroyed = 0;
    int handlesOpened = 0;
    int handlesClosed = 0;

    // True when every handle opened was closed and every set made destroyed.
    bool allReleased() const { return liveHandles_ == 0 && !setLive_; }

    // The bytes an exact size query reports for this path.
    static DWORD exactSize(const std::wstring& path);
    // The unit the fetch fills the buffer with behind what it delivers.
    static WCHAR fillerUnit();

    void getHidGuid(GUID* hidGuid) override;
    HDEVINFO getClassDevs(const GUID* classGuid, PCWSTR enumerator, HWND parent,
                          DWORD flags) override;
    BOOL enumDeviceInterfaces(HDEVINFO deviceInfoSet, PSP_DEVINFO_DATA deviceInfo,
                              const GUID* interfaceClassGuid, DWORD memberIndex,
                              PSP_DEVICE_INTERFACE_DATA interfaceData) override;
    BOOL getDeviceInterfaceDetail(HDEVINFO deviceInfoSet, PSP_DEVICE_INTERFACE_DATA interfaceData,
                                  PSP_DEVICE_INTERFACE_DETAIL_DATA_W detail, DWORD detailSize,
                                  PDWORD requiredSize, PSP_DEVINFO_DATA deviceInfo) override;
    HANDLE createFile(LPCWSTR path, DWORD access, DWORD shareMode, LPSECURITY_ATTRIBUTES security,
                      DWORD creation, DWORD flagsAndAttributes, HANDLE templateFile) override;
    BOOLEAN getAttributes(HANDLE device, PHIDD_ATTRIBUTES attributes) override;
    BOOL closeHandle(HANDLE handle) override;
    BOOL destroyDeviceInfoList(HDEVINFO deviceInfoSet) override;

private:
    void violation(std::string what) { violations.push_back(std::move(what)); }
    // The interface an interface record names, or null with a violation.
    const FakeInterface* interfaceOf(const SP_DEVICE_INTERFACE_DATA* interfaceData,
                                     const char* call);
    bool checkSet(HDEVINFO set, const char* call);

    std::vector<FakeInterface> interfaces_;
    bool setLive_ = false;
    DWORD nextIndex_ = 0;
    // The interface just enumerated, the size its size query reported, and
    // the interface whose path the last fetch delivered (what the open must
    // then be given).
    std::optional<std::size_t> current_;
    std::optional<DWORD> reportedSize_;
    std::optional<std::size_t> fetched_;
    std::size_t deliveredLength_ = 0;
    // Per handle ever opened: the interface it belongs to, and whether it is open.
    struct Handle {
        std::size_t interface;
        bool open;
    };
    std::vector<Handle> handles_;
    int liveHandles_ = 0;
    // The handle's slot, or null when it is not a handle this platform opened.
    Handle* handleOf(HANDLE handle);
};

}  // namespace hidtally::testing
