#include "report.h"

#include <cwchar>

#include "device_list.h"

namespace hidtally {
namespace {

constexpr wchar_t NoDeviceMessage[] = L"USB-IO2が見つかりません";
constexpr wchar_t CountFormat[] = L"USB-IO2の接続数 %i個";

}  // namespace

// A text that the locale's encoding cannot represent ends the write that
// carries it, and may leave the stream in error. The line end is therefore a
// write of its own after the error is cleared, so every line still ends and
// the next one is still written.
void StreamOutput::writeLine(const wchar_t* text) {
    std::fputws(text, stream_);
    std::clearerr(stream_);
    std::fputwc(L'\n', stream_);
}

int report(const DeviceList& list, std::uint32_t count, ReportOutput& out) {
    if (count == 0) {
        out.writeLine(NoDeviceMessage);
        return 1;
    }

    wchar_t countLine[64];
    std::swprintf(countLine, sizeof countLine / sizeof countLine[0], CountFormat,
                  static_cast<int>(count));
    out.writeLine(countLine);

    for (const DeviceNode* node = list.head; node != nullptr; node = node->next) {
        out.writeLine(node->path.get());
    }
    return static_cast<int>(count);
}

}  // namespace hidtally
