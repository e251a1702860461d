// The HID scan's platform on Windows: SetupAPI, the HID library and the kernel.
#pragma once

#include "hid_platform.h"

namespace hidtally {

// Implements HidPlatform on the live system and adds no fields of its own, so nothing carries over
// from one call to the next.
class WindowsHidPlatform : public HidPlatform {
public:
    void getHidGuid(GUID* hidGuid) override;
    HDEVINFO getClassDevs(const GUID* classGuid, PCWSTR enumerator, HWND parent,
                          DWORD flags) override;
    BOOL enumDeviceInterfaces(HDEVINFO deviceInfoSet, PSP_DEVINFO_DATA deviceInfo,
                              const GUID* interfaceClassGuid, DWORD memberIndex,
                              PSP_DEVICE_INTERFACE_DATA interfaceData) override;
    // A size query passes a null detail and size 0: it returns FALSE yet fills requiredSize, so
    // that FALSE is expected.
    BOOL getDeviceInterfaceDetail(HDEVINFO deviceInfoSet, PSP_DEVICE_INTERFACE_DATA interfaceData,
                                  PSP_DEVICE_INTERFACE_DETAIL_DATA_W detail, DWORD detailSize,
                                  PDWORD requiredSize, PSP_DEVINFO_DATA deviceInfo) override;
    // Failure is INVALID_HANDLE_VALUE, which must not go on to getAttributes.
    HANDLE createFile(LPCWSTR path, DWORD access, DWORD shareMode, LPSECURITY_ATTRIBUTES security,
                      DWORD creation, DWORD flagsAndAttributes, HANDLE templateFile) override;
    BOOLEAN getAttributes(HANDLE device, PHIDD_ATTRIBUTES attributes) override;
    BOOL closeHandle(HANDLE handle) override;
    // Takes only sets from getClassDevs; file handles go to closeHandle.
    BOOL destroyDeviceInfoList(HDEVINFO deviceInfoSet) override;
};

}  // namespace hidtally
