# hid.dll and setupapi.dll are not known DLLs on every Windows the program
# runs on (neither is on XP, where a DLL that a program imports the usual way
# is looked for in the program's own folder first), and such a DLL would be
# loaded before the entry function could do anything about it. Linked for
# delay loading instead, each is loaded at its first call, by which time the
# entry function has restricted the DLL search to the system directory, or
# loaded the DLL from there by its full path. What the program imports the
# usual way is then KERNEL32 and msvcrt alone, known DLLs everywhere.
#
# Each delay-load import library is made here from the functions the scan
# calls; on 32-bit x86 their stdcall names carry their argument bytes, which
# the DLL's export names do not.
#
# The 32-bit linker leaves out a thunk that is reached only through its
# __imp_ pointer, as a call declared dllimport (all of setupapi.h) is, and
# the pointer is then 0: a jump to address 0 at the first call. Each thunk is
# therefore named as needed.
function(hidtally_delayed_import target dll)
    set(def ${CMAKE_BINARY_DIR}/${target}.def)
    set(lib ${CMAKE_BINARY_DIR}/lib${target}.a)
    set(exports "")
    set(thunks "")
    foreach(export IN LISTS ARGN)
        if(CMAKE_SIZEOF_VOID_P EQUAL 8)
            string(REGEX REPLACE "@[0-9]+$" "" export "${export}")
        else()
            list(APPEND thunks "-Wl,--undefined=_${export}")
        endif()
        string(APPEND exports "    ${export}\n")
    endforeach()
    set(kill_at "")
    if(CMAKE_SIZEOF_VOID_P EQUAL 4)
        set(kill_at --kill-at)
    endif()
    file(WRITE ${def} "LIBRARY ${dll}\nEXPORTS\n${exports}")
    add_custom_command(
        OUTPUT ${lib}
        COMMAND ${CMAKE_DLLTOOL} --input-def ${def} --dllname ${dll} ${kill_at}
                --output-delaylib ${lib}
        DEPENDS ${def}
        COMMENT "Delay-load import library for ${dll}")
    add_custom_target(${target}_import DEPENDS ${lib})
    add_library(${target} STATIC IMPORTED GLOBAL)
    set_target_properties(${target} PROPERTIES IMPORTED_LOCATION ${lib}
                          INTERFACE_LINK_OPTIONS "${thunks}")
    add_dependencies(${target} ${target}_import)
endfunction()

hidtally_delayed_import(hidtally_hid_delayed hid.dll HidD_GetAttributes@8 HidD_GetHidGuid@4)
hidtally_delayed_import(hidtally_setupapi_delayed setupapi.dll
    SetupDiDestroyDeviceInfoList@4 SetupDiEnumDeviceInterfaces@20 SetupDiGetClassDevsW@16
    SetupDiGetDeviceInterfaceDetailW@24)
