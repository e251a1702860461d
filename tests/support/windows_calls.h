// The calls that the Windows programs may import, each with the first
// Windows that has it, as Microsoft's documentation gives it ("Minimum
// supported client" of the function's page). A call that is not here has not
// been checked: the image test names it until someone looks it up and adds
// it.
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace hidtally::testing {

struct WindowsRelease {
    std::uint16_t major, minor;  // the version that a PE header asks for
    const char* name;
};

inline constexpr WindowsRelease Windows2000{5, 0, "Windows 2000"};
inline constexpr WindowsRelease WindowsXP{5, 1, "Windows XP"};
// The first x86-64 Windows: XP Professional x64 and Server 2003 SP1 (5.2).
inline constexpr WindowsRelease WindowsXPx64{5, 2, "Windows XP x64"};

// Keyed "dll!function", the DLL's name in lower case.
inline const std::map<std::string, WindowsRelease>& firstWindowsOfCalls() {
    static const std::map<std::string, WindowsRelease> calls = {
        // The kernel: the program's own calls, the delay-load helper's, and
        // those of MinGW-w64's start-up code and GCC's runtime.
        {"kernel32.dll!CloseHandle", Windows2000},
        {"kernel32.dll!CreateFileW", WindowsXP},
        {"kernel32.dll!CreateSemaphoreW", WindowsXP},
        {"kernel32.dll!DeleteCriticalSection", WindowsXP},
        {"kernel32.dll!EnterCriticalSection", WindowsXP},
        {"kernel32.dll!FreeLibrary", WindowsXP},
        {"kernel32.dll!GetACP", Windows2000},
        {"kernel32.dll!GetConsoleMode", Windows2000},
        {"kernel32.dll!GetCurrentProcess", WindowsXP},
        {"kernel32.dll!GetCurrentProcessId", WindowsXP},
        {"kernel32.dll!GetCurrentThreadId", WindowsXP},
        {"kernel32.dll!GetLastError", WindowsXP},
        {"kernel32.dll!GetModuleHandleA", WindowsXP},
        {"kernel32.dll!GetModuleHandleW", WindowsXP},
        {"kernel32.dll!GetProcAddress", WindowsXP},
        {"kernel32.dll!GetStartupInfoW", WindowsXP},
        {"kernel32.dll!GetSystemDirectoryW", Windows2000},
        {"kernel32.dll!GetSystemTimeAsFileTime", Windows2000},
        {"kernel32.dll!GetTickCount", Windows2000},
        {"kernel32.dll!InitializeCriticalSection", WindowsXP},
        {"kernel32.dll!LeaveCriticalSection", WindowsXP},
        {"kernel32.dll!LoadLibraryA", WindowsXP},
        {"kernel32.dll!LoadLibraryExW", WindowsXP},
        {"kernel32.dll!LocalAlloc", WindowsXP},
        {"kernel32.dll!LocalFree", WindowsXP},
        {"kernel32.dll!QueryPerformanceCounter", Windows2000},
        {"kernel32.dll!RaiseException", WindowsXP},
        {"kernel32.dll!ReleaseSemaphore", WindowsXP},
        {"kernel32.dll!SetLastError", WindowsXP},
        {"kernel32.dll!SetUnhandledExceptionFilter", WindowsXP},
        {"kernel32.dll!Sleep", WindowsXP},
        {"kernel32.dll!TerminateProcess", WindowsXP},
        {"kernel32.dll!TlsAlloc", WindowsXP},
        {"kernel32.dll!TlsFree", WindowsXP},
        {"kernel32.dll!TlsGetValue", WindowsXP},
        {"kernel32.dll!TlsSetValue", WindowsXP},
        {"kernel32.dll!VirtualProtect", WindowsXP},
        {"kernel32.dll!VirtualQuery", WindowsXP},
        {"kernel32.dll!WaitForSingleObject", WindowsXP},
        {"kernel32.dll!WideCharToMultiByte", Windows2000},
        {"kernel32.dll!WriteConsoleW", Windows2000},
        // x86-64 only: the unwinder's calls, in every x86-64 Windows.
        {"kernel32.dll!RtlCaptureContext", WindowsXPx64},
        {"kernel32.dll!RtlLookupFunctionEntry", WindowsXPx64},
        {"kernel32.dll!RtlUnwindEx", WindowsXPx64},
        {"kernel32.dll!RtlVirtualUnwind", WindowsXPx64},
        {"kernel32.dll!__C_specific_handler", WindowsXPx64},
        // SetupAPI and HID, delay-loaded.
        {"setupapi.dll!SetupDiDestroyDeviceInfoList", Windows2000},
        {"setupapi.dll!SetupDiEnumDeviceInterfaces", Windows2000},
        {"setupapi.dll!SetupDiGetClassDevsW", Windows2000},
        {"setupapi.dll!SetupDiGetDeviceInterfaceDetailW", Windows2000},
        {"hid.dll!HidD_GetAttributes", Windows2000},
        {"hid.dll!HidD_GetHidGuid", Windows2000},
        // The system's C runtime. Microsoft documents no Windows per function
        // of msvcrt.dll; each of these is an export of the Visual C++ 6.0
        // run-time library, which Windows has carried as msvcrt.dll since
        // Windows 2000. A call of a later run-time library (such as the
        // _s functions or _get_output_format) belongs elsewhere.
        {"msvcrt.dll!__iob_func", Windows2000},
        {"msvcrt.dll!__p__commode", Windows2000},
        {"msvcrt.dll!__p__fmode", Windows2000},
        {"msvcrt.dll!__p__wcmdln", Windows2000},
        {"msvcrt.dll!__set_app_type", Windows2000},
        {"msvcrt.dll!__setusermatherr", Windows2000},
        {"msvcrt.dll!__wgetmainargs", Windows2000},
        {"msvcrt.dll!__winitenv", Windows2000},
        {"msvcrt.dll!_amsg_exit", Windows2000},
        {"msvcrt.dll!_cexit", Windows2000},
        {"msvcrt.dll!_commode", Windows2000},
        {"msvcrt.dll!_exit", Windows2000},
        {"msvcrt.dll!_fileno", Windows2000},
        {"msvcrt.dll!_fmode", Windows2000},
        {"msvcrt.dll!_get_osfhandle", Windows2000},
        {"msvcrt.dll!_initterm", Windows2000},
        {"msvcrt.dll!_iob", Windows2000},
        {"msvcrt.dll!_onexit", Windows2000},
        {"msvcrt.dll!_wcmdln", Windows2000},
        {"msvcrt.dll!abort", Windows2000},
        {"msvcrt.dll!calloc", Windows2000},
        {"msvcrt.dll!clearerr", Windows2000},
        {"msvcrt.dll!exit", Windows2000},
        {"msvcrt.dll!fflush", Windows2000},
        {"msvcrt.dll!fprintf", Windows2000},
        {"msvcrt.dll!fputc", Windows2000},
        {"msvcrt.dll!fputwc", Windows2000},
        {"msvcrt.dll!fputws", Windows2000},
        {"msvcrt.dll!free", Windows2000},
        {"msvcrt.dll!fwrite", Windows2000},
        {"msvcrt.dll!malloc", Windows2000},
        {"msvcrt.dll!memcpy", Windows2000},
        {"msvcrt.dll!memset", Windows2000},
        {"msvcrt.dll!realloc", Windows2000},
        {"msvcrt.dll!setlocale", Windows2000},
        {"msvcrt.dll!signal", Windows2000},
        {"msvcrt.dll!strcmp", Windows2000},
        {"msvcrt.dll!strlen", Windows2000},
        {"msvcrt.dll!strncmp", Windows2000},
        {"msvcrt.dll!vfprintf", Windows2000},
        {"msvcrt.dll!wcscpy", Windows2000},
        {"msvcrt.dll!wcslen", Windows2000},
    };
    return calls;
}

}  // namespace hidtally::testing
