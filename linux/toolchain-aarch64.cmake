# 64-bit ARM Linux (arm64: 64-bit Raspberry Pi OS, Debian).
set(HIDTALLY_LINUX_TARGET aarch64-linux-gnu)
set(HIDTALLY_LINUX_PROCESSOR aarch64)
set(HIDTALLY_QEMU qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/gnu-linux.cmake)
