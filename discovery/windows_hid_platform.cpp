/*
 * Hands each platform call to one Windows function with the arguments and result unchanged, so
 * failure values and the thread's last error reach the caller as Windows set them. A set from
 * getClassDevs and a handle from createFile belong to the caller, who gives them back through
 * destroyDeviceInfoList and closeHandle.
 */
#include "windows_hid_platform.h"

#include "device_list.h"

namespace hidtally {

void WindowsHidPlatform::getHidGuid(GUID* hidGuid) { HidD_GetHidGuid(hidGuid); }

HDEVINFO WindowsHidPlatform::getClassDevs(const GUID* classGuid, PCWSTR enumerator, HWND parent,
                                          DWORD flags) {
    // Failure is INVALID_HANDLE_VALUE, not null, so a null check would miss it.
    return SetupDiGetClassDevsW(classGuid, enumerator, parent, flags);
}

BOOL WindowsHidPlatform::enumDeviceInterfaces(HDEVINFO deviceInfoSet, PSP_DEVINFO_DATA deviceInfo,
                                              const GUID* interfaceClassGuid, DWORD memberIndex,
                                              PSP_DEVICE_INTERFACE_DATA interfaceData) {
    // FALSE also marks the normal end of the walk: with two interfaces, index 2 fails with
    // ERROR_NO_MORE_ITEMS.
    return SetupDiEnumDeviceInterfaces(deviceInfoSet, deviceInfo, interfaceClassGuid, memberIndex,
                                       interfaceData);
}

BOOL WindowsHidPlatform::getDeviceInterfaceDetail(HDEVINFO deviceInfoSet,
                                                  PSP_DEVICE_INTERFACE_DATA interfaceData,
                                                  PSP_DEVICE_INTERFACE_DETAIL_DATA_W detail,
                                                  DWORD detailSize, PDWORD requiredSize,
                                                  PSP_DEVINFO_DATA deviceInfo) {
    // Windows wants detail->cbSize to be the size of the fixed structure, not of the whole buffer,
    // which detailSize gives.
    return SetupDiGetDeviceInterfaceDetailW(deviceInfoSet, interfaceData, detail, detailSize,
                                            requiredSize, deviceInfo);
}

HANDLE WindowsHidPlatform::createFile(LPCWSTR path, DWORD access, DWORD shareMode,
                                      LPSECURITY_ATTRIBUTES security, DWORD creation,
                                      DWORD flagsAndAttributes, HANDLE templateFile) {
    return CreateFileW(path, access, shareMode, security, creation, flagsAndAttributes,
                       templateFile);
}

BOOLEAN WindowsHidPlatform::getAttributes(HANDLE device, PHIDD_ATTRIBUTES attributes) {
    return HidD_GetAttributes(device, attributes);
}

BOOL WindowsHidPlatform::closeHandle(HANDLE handle) { return CloseHandle(handle); }

BOOL WindowsHidPlatform::destroyDeviceInfoList(HDEVINFO deviceInfoSet) {
    return SetupDiDestroyDeviceInfoList(deviceInfoSet);
}

HidPlatform& systemHidPlatform() {
    // Built on the first call and shared by every later one.
    static WindowsHidPlatform platform;
    return platform;
}

}  // namespace hidtally
