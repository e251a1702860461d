# Build settings shared by every Windows program of the project.

# Links the language runtime in, so that the program needs only the DLLs that
# every Windows has.
function(hidtally_windows_static target)
    target_link_options(${target} PRIVATE -static)
endfunction()

include(${CMAKE_CURRENT_LIST_DIR}/delayed_imports.cmake)

# Hardened where MinGW-w64's GCC can: the stack protector on every function
# with an array or an address taken, for the project's code and its tests. The
# shipped program carries its own guard and failure (stack_protector.cpp),
# which keep ADVAPI32 out of its imports; the test programs take GCC's
# libssp. The rest of the guide, and why not here:
# - _FORTIFY_SOURCE: MinGW-w64's checked calls fail into libssp's
#   __chk_fail, whose object brings ADVAPI32 again;
# - _GLIBCXX_ASSERTIONS: a failed assertion ends the run by msvcrt's abort,
#   status 3, which a script reads as three boards found
#   (app/abnormal_end_windows.cpp says why the program never ends so);
# - -fstack-clash-protection: every frame larger than a page already
#   probes its pages (___chkstk_ms), which is what it adds elsewhere;
# - Control Flow Guard: GCC has none (-mguard=cf is clang's).
# The linker marks the image for ASLR (high-entropy on x86-64) and DEP by
# default; the release check reads both from the program.
# The project's code is C++; the C programs beside the tests (the Wine
# listers and launchers, the planted DLL) are built as plain as they were,
# since without -static they would need libssp's DLL, which Windows lacks.
add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-fstack-protector-strong>)
add_link_options($<$<LINK_LANGUAGE:CXX>:-fstack-protector-strong>)

# The version resource's numbers and texts, from project().
configure_file(${CMAKE_CURRENT_LIST_DIR}/version.h.in ${CMAKE_BINARY_DIR}/windows/hidtally_version.h @ONLY)

# The shipped console program: wide-character entry (wmain), console
# subsystem, the application manifest and version information, DLLs from the
# system directory only, and a lean image. Each measure of its size, and why:
# - the runtime of the win32 thread model (windows/mingw-w64.cmake): the
#   program has one thread, and the posix model's runtime brings winpthread
#   (about 26 KB) for the exception pool's lock and TLS emulation;
# - its own default terminate handler (hidtally_abnormal_end, which the
#   program links): the standard one brings the demangler and a printf
#   (about 58 KB);
# - the count line made without swprintf (app/report.cpp): MinGW's wide
#   formatter and its floating-point support are about 20 KB;
# - the symbols stripped.
# No timestamp goes into the image and no build path into anything, so that
# the same sources give the same bytes.
function(hidtally_windows_program target)
    hidtally_windows_static(${target})
    target_sources(${target} PRIVATE ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/hidtally.rc
                   ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/library_search.cpp
                   ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/stack_protector.cpp)
    target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_FUNCTION_LIST_DIR}
                               ${CMAKE_BINARY_DIR}/windows)
    set_property(SOURCE ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/hidtally.rc APPEND PROPERTY
        OBJECT_DEPENDS ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/hidtally.manifest
                       ${CMAKE_BINARY_DIR}/windows/hidtally_version.h)
    target_compile_options(${target} PRIVATE -municode)
    # Terminal-server aware, as Microsoft's linker marks console programs.
    target_link_options(${target} PRIVATE -municode -mconsole -s -Wl,--no-insert-timestamp
                        -Wl,--tsaware)
    # The 32-bit image has no SafeSEH table of its handlers (GNU ld makes
    # none, and Debian's runtime objects carry no records for one), and
    # needs none: no code of it puts a handler on the SEH chain (its C++
    # exceptions unwind by DWARF tables). Marked NO_SEH, Windows calls no
    # handler in it, as it would call none not in a table; the release
    # check reads the flag and the chain's absence (%fs:0) from the image.
    if(CMAKE_SIZEOF_VOID_P EQUAL 4)
        target_link_options(${target} PRIVATE -Wl,--no-seh)
    endif()
    hidtally_link_map(${target})
endfunction()
