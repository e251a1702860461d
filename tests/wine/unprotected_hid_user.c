/* The control for the planted hid.dll: a program that imports HID the usual
   way, with no restriction of the DLL search, as hidtally once did. */
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <hidsdi.h>

int main(void) {
    GUID guid;
    HidD_GetHidGuid(&guid);
    return 0;
}
