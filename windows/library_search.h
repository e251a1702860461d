// Where the program's DLLs may come from.
#pragma once

namespace hidtally {

// Keeps every DLL loaded from here on to the system directory, so that a
// hid.dll or setupapi.dll left beside the program (or in the current
// directory) is never loaded. Both are delay-loaded, at their first call.
// - Windows 8 and later, and 7 and Vista with update KB2533623, have
//   SetDefaultDllDirectories: the search is restricted to the system
//   directory for good.
// - Elsewhere (XP, Vista, 7 without the update), or where that call fails,
//   the current directory leaves the search (SetDllDirectoryW, XP SP1 and
//   later), and HID and SetupAPI are loaded here from the system directory
//   by their full paths: the delay-load helper, which asks for them by bare
//   name, then gets the modules already loaded.
void restrictLibrarySearch();

// The system calls the restriction makes, which a test replaces: a call of
// kernel32 looked up by name (null where this Windows lacks it), the system
// directory's path, and a load of a DLL by its path.
struct LibrarySearchCalls {
    void* (*kernelCall)(const char* name);
    unsigned (*systemDirectory)(wchar_t* path, unsigned size);
    void (*loadLibrary)(const wchar_t* path, unsigned long flags);
};

void restrictLibrarySearch(const LibrarySearchCalls& calls);

// The system's lookup of a kernel32 call by name, which restrictLibrarySearch()
// gives the restriction: kernel32 itself, as XP and Vista have no kernelbase.
void* kernelCall(const char* name);

}  // namespace hidtally
