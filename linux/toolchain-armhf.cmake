# 32-bit ARM Linux with the hard-float ABI (armhf: 32-bit Raspberry Pi OS).
set(HIDTALLY_LINUX_TARGET arm-linux-gnueabihf)
set(HIDTALLY_LINUX_PROCESSOR arm)
set(HIDTALLY_QEMU qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/gnu-linux.cmake)
