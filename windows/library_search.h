// Where the program's DLLs may come from.
#pragma once

namespace hidtally {

// Restricts the search for every DLL loaded from here on (HID among them,
// which is delay-loaded, and whatever SetupAPI loads) to the system
// directory, so that a hid.dll left beside the program is never loaded.
// Windows 8 and later have the call, and Windows 7 and Vista with update
// KB2533623; without it the search stays as it was.
void restrictLibrarySearch();

}  // namespace hidtally
