// The console report of one scan and the exit status that carries its count.
#pragma once

#include <cstdint>
#include <cstdio>

namespace hidtally {

class DeviceList;

// Where the report's lines go. Each line is handed over whole, without its
// line end, which the output adds as its medium expects.
class ReportOutput {
public:
    virtual ~ReportOutput() = default;
    virtual void writeLine(const wchar_t* text) = 0;
};

// Writes the report of a scan that found `count` interfaces, now in `list`,
// and returns the exit status: the count, or 1 when none was found.
int report(const DeviceList& list, std::uint32_t count, ReportOutput& out);

// The same to `stream`; where the system can tell that the stream is a
// console, to that console (see the system's own definition of this).
int report(const DeviceList& list, std::uint32_t count, std::FILE* stream);

// A POSIX process hands on only the low 8 bits of its exit status, where a
// count of 256 would read as 0 (none found). There the status stops at 255.
inline constexpr int LargestPosixStatus = 255;
constexpr int posixExitStatus(int status) {
    return status > LargestPosixStatus ? LargestPosixStatus : status;
}

}  // namespace hidtally
