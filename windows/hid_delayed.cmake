# hid.dll is not one of Windows' known DLLs: imported the usual way, it would
# be looked for in the program's own folder first, before the entry function
# could do anything about it. Linked for delay loading instead, it is loaded
# at the first HID call, by which time the entry function has restricted the
# DLL search to the system directory.
#
# The delay-load import library is made here from the two functions the scan
# calls; on 32-bit x86 their stdcall names carry their argument bytes, which
# the DLL's export names do not.
set(hid_delayed_def ${CMAKE_BINARY_DIR}/hid_delayed.def)
set(hid_delayed_lib ${CMAKE_BINARY_DIR}/libhid_delayed.a)
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    set(hid_exports "HidD_GetAttributes@8\n    HidD_GetHidGuid@4")
    set(hid_kill_at --kill-at)
else()
    set(hid_exports "HidD_GetAttributes\n    HidD_GetHidGuid")
    set(hid_kill_at "")
endif()
file(WRITE ${hid_delayed_def} "LIBRARY hid.dll\nEXPORTS\n    ${hid_exports}\n")

add_custom_command(
    OUTPUT ${hid_delayed_lib}
    COMMAND ${CMAKE_DLLTOOL} --input-def ${hid_delayed_def} --dllname hid.dll ${hid_kill_at}
            --output-delaylib ${hid_delayed_lib}
    DEPENDS ${hid_delayed_def}
    COMMENT "Delay-load import library for hid.dll")
add_custom_target(hidtally_hid_delayed_import DEPENDS ${hid_delayed_lib})

add_library(hidtally_hid_delayed STATIC IMPORTED GLOBAL)
set_target_properties(hidtally_hid_delayed PROPERTIES IMPORTED_LOCATION ${hid_delayed_lib})
add_dependencies(hidtally_hid_delayed hidtally_hid_delayed_import)
