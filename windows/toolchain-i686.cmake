# 32-bit x86 Windows.
set(HIDTALLY_MINGW_TARGET i686)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
