// The console report of one scan and the exit status that carries its count.
#pragma once

#include <cstdint>
#include <cstdio>

namespace hidtally {

class DeviceList;

// Writes the report of a scan that found `count` interfaces, now in `list`,
// to `out`, and returns the exit status: the count, or 1 when none was found.
int report(const DeviceList& list, std::uint32_t count, std::FILE* out);

// A POSIX process hands on only the low 8 bits of its exit status, where a
// count of 256 would read as 0 (none found). There the status stops at 255.
inline constexpr int LargestPosixStatus = 255;
constexpr int posixExitStatus(int status) {
    return status > LargestPosixStatus ? LargestPosixStatus : status;
}

}  // namespace hidtally
