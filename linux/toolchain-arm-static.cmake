# 32-bit ARM Linux on every ARM processor from ARMv5TE on: ARMv6 among them
# (ARM1176, the Raspberry Pi 1, Zero and Zero W, whose 32-bit Raspberry Pi
# OS is armhf on ARMv6), and every ARMv7 and ARMv8 AArch32 machine. Debian's
# armhf compiler, and every object it links in, is ARMv7 Thumb-2, which an
# ARMv6 processor cannot run; Debian's armel cross compiler and its whole
# runtime (start files, libgcc, libstdc++, the C library) are ARMv5TE in ARM
# mode. The program is linked fully static (HIDTALLY_FULLY_STATIC): it needs
# nothing of the target's userland, since an armhf system has neither the
# armel loader nor its C library, and so runs on any 32-bit ARM Linux. The
# test programs take the armel libraries, and everything runs under qemu-arm
# emulating the Pi Zero's processor.
set(HIDTALLY_LINUX_TARGET arm-linux-gnueabi)
set(HIDTALLY_LINUX_PROCESSOR arm)
set(HIDTALLY_QEMU qemu-arm -cpu arm1176)
set(HIDTALLY_FULLY_STATIC ON)
include(${CMAKE_CURRENT_LIST_DIR}/gnu-linux.cmake)
