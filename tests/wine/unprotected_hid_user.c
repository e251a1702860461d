/* The control for the planted DLLs: a program that imports HID and SetupAPI
   the usual way, with no restriction of the DLL search, as hidtally once did. */
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <hidsdi.h>
#include <setupapi.h>

int main(void) {
    GUID guid;
    HidD_GetHidGuid(&guid);
    SetupDiDestroyDeviceInfoList(SetupDiGetClassDevsW(&guid, NULL, NULL, DIGCF_PRESENT));
    return 0;
}
