// Loads a DLL by its bare name after the program's restriction of the DLL
// search, as a system DLL may load one later, and says where it came from:
//   library_search_probe [--unrestricted] DLL
// Exits with 0 when no DLL of that name was loaded, 3 when one was (its path
// on standard output); --unrestricted leaves the search as Windows sets it.
#include <cstdio>
#include <cwchar>

#include "library_search.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) return 2;
    const bool restricted = std::wcscmp(argv[1], L"--unrestricted") != 0;
    if (restricted) hidtally::restrictLibrarySearch();
    HMODULE dll = LoadLibraryW(argv[argc - 1]);
    if (dll == nullptr) return 0;
    wchar_t path[MAX_PATH];
    if (GetModuleFileNameW(dll, path, MAX_PATH) > 0) std::printf("%ls\n", path);
    return 3;
}
