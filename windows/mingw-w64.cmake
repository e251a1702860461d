# Cross-compiles for Windows with the MinGW-w64 compilers for
# HIDTALLY_MINGW_TARGET (x86_64 or i686); programs built here run under Wine.
# HIDTALLY_MINGW_THREADS is the compilers' thread model, and each program is
# linked with the runtime of the model its objects were compiled for:
# - win32, which the release builds with: a standard library without threads
#   (no std::mutex), which the shipped program, one thread, does not need,
#   and no winpthread;
# - posix, the default, for the tests: the standard library's threads, which
#   GoogleTest needs (std::mutex), linked statically with winpthread. Such a
#   build makes its hidtally.exe in a build of its own with the win32
#   model's compilers (app/CMakeLists.txt), so that the tests run the program
#   the release ships.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR ${HIDTALLY_MINGW_TARGET})

if(NOT DEFINED HIDTALLY_MINGW_THREADS)
    set(HIDTALLY_MINGW_THREADS posix)
endif()
if(NOT HIDTALLY_MINGW_THREADS MATCHES "^(posix|win32)$")
    message(FATAL_ERROR "HIDTALLY_MINGW_THREADS is '${HIDTALLY_MINGW_THREADS}': posix or win32")
endif()
set(HIDTALLY_MINGW_THREADS ${HIDTALLY_MINGW_THREADS} CACHE STRING
    "The MinGW-w64 compilers' thread model: posix (the tests) or win32 (the release)")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES HIDTALLY_MINGW_THREADS)

set(CMAKE_C_COMPILER ${HIDTALLY_MINGW_TARGET}-w64-mingw32-gcc-${HIDTALLY_MINGW_THREADS})
set(CMAKE_CXX_COMPILER ${HIDTALLY_MINGW_TARGET}-w64-mingw32-g++-${HIDTALLY_MINGW_THREADS})
set(CMAKE_RC_COMPILER ${HIDTALLY_MINGW_TARGET}-w64-mingw32-windres)
set(CMAKE_DLLTOOL ${HIDTALLY_MINGW_TARGET}-w64-mingw32-dlltool)

set(CMAKE_FIND_ROOT_PATH /usr/${HIDTALLY_MINGW_TARGET}-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/run-under-wine)
