// The one boundary between the HID scan and the operating system.
//
// Each member is one Windows call that the scan makes, with that call's own
// parameter list, so that a replacement sees exactly what the scan passes.
// The Windows build answers with SetupAPI, the HID library and the kernel;
// tests answer with a scripted fake.
#pragma once

#include "win32_api.h"

namespace hidtally {

class HidPlatform {
public:
    virtual ~HidPlatform() = default;

    // HidD_GetHidGuid
    virtual void getHidGuid(GUID* hidGuid) = 0;

    // SetupDiGetClassDevsW; INVALID_HANDLE_VALUE on failure.
    virtual HDEVINFO getClassDevs(const GUID* classGuid, PCWSTR enumerator, HWND parent,
                                  DWORD flags) = 0;

    // SetupDiEnumDeviceInterfaces
    virtual BOOL enumDeviceInterfaces(HDEVINFO deviceInfoSet, PSP_DEVINFO_DATA deviceInfo,
                                      const GUID* interfaceClassGuid, DWORD memberIndex,
                                      PSP_DEVICE_INTERFACE_DATA interfaceData) = 0;

    // SetupDiGetDeviceInterfaceDetailW, both the size query and the fetch.
    virtual BOOL getDeviceInterfaceDetail(HDEVINFO deviceInfoSet,
                                          PSP_DEVICE_INTERFACE_DATA interfaceData,
                                          PSP_DEVICE_INTERFACE_DETAIL_DATA_W detail,
                                          DWORD detailSize, PDWORD requiredSize,
                                          PSP_DEVINFO_DATA deviceInfo) = 0;

    // CreateFileW; INVALID_HANDLE_VALUE on failure.
    virtual HANDLE createFile(LPCWSTR path, DWORD access, DWORD shareMode,
                              LPSECURITY_ATTRIBUTES security, DWORD creation,
                              DWORD flagsAndAttributes, HANDLE templateFile) = 0;

    // HidD_GetAttributes
    virtual BOOLEAN getAttributes(HANDLE device, PHIDD_ATTRIBUTES attributes) = 0;

    // CloseHandle
    virtual BOOL closeHandle(HANDLE handle) = 0;

    // SetupDiDestroyDeviceInfoList
    virtual BOOL destroyDeviceInfoList(HDEVINFO deviceInfoSet) = 0;
};

}  // namespace hidtally
