# Cross-compiles for Windows with the MinGW-w64 compilers for
# HIDTALLY_MINGW_TARGET (x86_64 or i686); programs built here run under Wine.
# The posix thread model gives the standard library its threads (GoogleTest
# needs std::mutex); linked statically, it adds no DLL to the program. The
# shipped program, which has one thread, links the same compiler's runtime
# built for the win32 thread model instead (HIDTALLY_SINGLE_THREAD_RUNTIME).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR ${HIDTALLY_MINGW_TARGET})

set(CMAKE_C_COMPILER ${HIDTALLY_MINGW_TARGET}-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER ${HIDTALLY_MINGW_TARGET}-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER ${HIDTALLY_MINGW_TARGET}-w64-mingw32-windres)
set(CMAKE_DLLTOOL ${HIDTALLY_MINGW_TARGET}-w64-mingw32-dlltool)

set(CMAKE_FIND_ROOT_PATH /usr/${HIDTALLY_MINGW_TARGET}-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

execute_process(
    COMMAND ${HIDTALLY_MINGW_TARGET}-w64-mingw32-gcc-win32 -print-libgcc-file-name
    OUTPUT_VARIABLE HIDTALLY_SINGLE_THREAD_LIBGCC OUTPUT_STRIP_TRAILING_WHITESPACE)
get_filename_component(HIDTALLY_SINGLE_THREAD_RUNTIME "${HIDTALLY_SINGLE_THREAD_LIBGCC}" DIRECTORY)

# No build path in what the compilers write.
set(CMAKE_C_FLAGS_INIT "-ffile-prefix-map=${CMAKE_CURRENT_LIST_DIR}/..=.")
set(CMAKE_CXX_FLAGS_INIT "-ffile-prefix-map=${CMAKE_CURRENT_LIST_DIR}/..=.")

set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/run-under-wine)
