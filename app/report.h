// The console report of one scan and the exit status that carries its count.
#pragma once

#include <cstdint>
#include <cstdio>

namespace hidtally {

class DeviceList;

// Writes the report of a scan that found `count` interfaces, now in `list`,
// to `out`, and returns the exit status: the count, or 1 when none was found.
int report(const DeviceList& list, std::uint32_t count, std::FILE* out);

}  // namespace hidtally
