// The HID scan's platform on Linux: the kernel's hidraw interface.
//
// The present interfaces are the hidrawN entries of the class directory, in
// ascending order of N, read once when the set is made. Each one's device
// path is its node in the device directory. The program uses the kernel's own
// directories; tests stand a tree of their own in for them.
#pragma once

#include <string>

#include "hid_platform.h"

namespace hidtally {

class LinuxHidPlatform : public HidPlatform {
public:
    LinuxHidPlatform(std::string classDirectory, std::string deviceDirectory);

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

    // The file descriptor behind a handle that createFile returned.
    static int descriptorOf(HANDLE handle);

private:
    std::string classDirectory_;
    std::string deviceDirectory_;
};

}  // namespace hidtally
