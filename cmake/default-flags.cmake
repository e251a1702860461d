# The defaults of the build types' flags, read by CMake as it sets up each
# language (CMAKE_USER_MAKE_RULES_OVERRIDE): a packager's own
# CMAKE_<LANG>_FLAGS_<CONFIG> replace them, as CMake's own defaults.
#
# The lean Linux program, with its C++ runtime linked in
# (HIDTALLY_STATIC_RUNTIME, given on the command line or by a preset), is
# optimised for size: a run of it is mostly its start-up, where every page
# of the image counts and no loop of its own does.
if(CMAKE_SYSTEM_NAME STREQUAL "Linux" AND HIDTALLY_STATIC_RUNTIME)
    set(CMAKE_C_FLAGS_RELEASE_INIT "-Os -DNDEBUG")
    set(CMAKE_CXX_FLAGS_RELEASE_INIT "-Os -DNDEBUG")
endif()
