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

}  // namespace hidtally
