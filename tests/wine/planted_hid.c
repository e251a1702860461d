/* A hid.dll such as one left in a Downloads folder: loaded into a process, it
   leaves a file named hid-planted-loaded beside itself. It exports the two
   HID calls the scan makes, so that a program that loads it still runs. */
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <string.h>

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
    (void)reserved;
    if (reason == DLL_PROCESS_ATTACH) {
        WCHAR path[MAX_PATH + 32];
        DWORD length = GetModuleFileNameW(instance, path, MAX_PATH);
        if (length == 0 || length >= MAX_PATH) return TRUE;
        WCHAR* name = wcsrchr(path, L'\\');
        wcscpy(name != NULL ? name + 1 : path, L"hid-planted-loaded");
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
