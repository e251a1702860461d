// The Windows API types and constants that the HID scan is written against.
//
// On Windows they come from the SDK headers. Elsewhere this header gives the
// same names with the same meaning, so that the scan compiles unchanged and a
// replacement platform (the test fake, a backend for another system) can
// answer it. The layouts here are those of an LP64 build; the real target
// sizes (32/28, 8/6, 12) are proven by the tests of the Windows builds.
#pragma once

#ifdef _WIN32

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <setupapi.h>
// The MinGW-w64 HID header declares its C functions without C linkage.
extern "C" {
#include <hidsdi.h>
}

#else

#include <cstdint>

using DWORD = std::uint32_t;
using ULONG = std::uint32_t;
using USHORT = std::uint16_t;
using BOOL = int;
using BOOLEAN = unsigned char;
using WCHAR = wchar_t;
using PCWSTR = const WCHAR*;
using LPCWSTR = const WCHAR*;
using PDWORD = DWORD*;
using ULONG_PTR = std::uintptr_t;
using HANDLE = void*;
using HWND = void*;
using HDEVINFO = void*;

struct GUID {
    std::uint32_t Data1;
    std::uint16_t Data2;
    std::uint16_t Data3;
    std::uint8_t Data4[8];
};

struct SECURITY_ATTRIBUTES;
using LPSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;

struct SP_DEVINFO_DATA {
    DWORD cbSize;
    GUID ClassGuid;
    DWORD DevInst;
    ULONG_PTR Reserved;
};
using PSP_DEVINFO_DATA = SP_DEVINFO_DATA*;

struct SP_DEVICE_INTERFACE_DATA {
    DWORD cbSize;
    GUID InterfaceClassGuid;
    DWORD Flags;
    ULONG_PTR Reserved;
};
using PSP_DEVICE_INTERFACE_DATA = SP_DEVICE_INTERFACE_DATA*;

struct SP_DEVICE_INTERFACE_DETAIL_DATA_W {
    DWORD cbSize;
    WCHAR DevicePath[1];
};
using PSP_DEVICE_INTERFACE_DETAIL_DATA_W = SP_DEVICE_INTERFACE_DETAIL_DATA_W*;

struct HIDD_ATTRIBUTES {
    ULONG Size;
    USHORT VendorID;
    USHORT ProductID;
    USHORT VersionNumber;
};
using PHIDD_ATTRIBUTES = HIDD_ATTRIBUTES*;

constexpr BOOL TRUE = 1;
constexpr BOOL FALSE = 0;

// Windows' own definition, (HANDLE)(LONG_PTR)-1, so a const handle.
inline HANDLE const INVALID_HANDLE_VALUE =  // NOLINT(misc-misplaced-const)
    reinterpret_cast<HANDLE>(~std::uintptr_t{0});  // NOLINT(performance-no-int-to-ptr)

constexpr DWORD DIGCF_PRESENT = 0x00000002;
constexpr DWORD DIGCF_DEVICEINTERFACE = 0x00000010;

constexpr DWORD GENERIC_READ = 0x80000000;
constexpr DWORD GENERIC_WRITE = 0x40000000;
constexpr DWORD FILE_SHARE_READ = 0x00000001;
constexpr DWORD FILE_SHARE_WRITE = 0x00000002;
constexpr DWORD OPEN_EXISTING = 3;

#endif
