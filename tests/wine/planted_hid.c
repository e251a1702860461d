/* A hid.dll or setupapi.dll such as one left in a Downloads folder: loaded
   into a process, it leaves a file beside itself named after itself, such as
   hid.dll-planted-loaded. It exports the calls the scan makes of either DLL,
   each failing, so that a program that loads it still runs. */
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <string.h>

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
    (void)reserved;
    if (reason == DLL_PROCESS_ATTACH) {
        WCHAR path[MAX_PATH + 32];
        DWORD length = GetModuleFileNameW(instance, path, MAX_PATH);
        if (length == 0 || length >= MAX_PATH) return TRUE;
        wcscat(path, L"-planted-loaded");
        HANDLE marker = CreateFileW(path, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
        if (marker != INVALID_HANDLE_VALUE) CloseHandle(marker);
    }
    return TRUE;
}

__declspec(dllexport) void WINAPI HidD_GetHidGuid(GUID* guid) { memset(guid, 0, sizeof *guid); }

__declspec(dllexport) BOOLEAN WINAPI HidD_GetAttributes(HANDLE device, void* attributes) {
    (void)device;
    (void)attributes;
    return FALSE;
}

__declspec(dllexport) HANDLE WINAPI SetupDiGetClassDevsW(const GUID* guid, const WCHAR* enumerator,
                                                         HWND parent, DWORD flags) {
    (void)guid;
    (void)enumerator;
    (void)parent;
    (void)flags;
    return INVALID_HANDLE_VALUE;
}

__declspec(dllexport) BOOL WINAPI SetupDiEnumDeviceInterfaces(HANDLE set, void* device,
                                                              const GUID* guid, DWORD index,
                                                              void* data) {
    (void)set;
    (void)device;
    (void)guid;
    (void)index;
    (void)data;
    return FALSE;
}

__declspec(dllexport) BOOL WINAPI SetupDiGetDeviceInterfaceDetailW(HANDLE set, void* data,
                                                                   void* detail, DWORD size,
                                                                   DWORD* required, void* device) {
    (void)set;
    (void)data;
    (void)detail;
    (void)size;
    (void)required;
    (void)device;
    return FALSE;
}

__declspec(dllexport) BOOL WINAPI SetupDiDestroyDeviceInfoList(HANDLE set) {
    (void)set;
    return FALSE;
}
