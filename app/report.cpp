#include "report.h"

#include <cwchar>

#include "device_list.h"

namespace hidtally {
namespace {

constexpr wchar_t NoDeviceMessage[] = L"USB-IO2が見つかりません";
constexpr wchar_t CountFormat[] = L"USB-IO2の接続数 %i個";

// A text that the locale's encoding cannot represent ends the write that
// carries it, and may leave the stream in error. The line end is therefore a
// write of its own after the error is cleared, so every line still ends and
// the next one is still written.
void writeLine(std::FILE* out, const wchar_t* text) {
    std::fputws(text, out);
    std::clearerr(out);
    std::fputwc(L'\n', out);
}

}  // namespace

int report(const DeviceList& list, std::uint32_t count, std::FILE* out) {
    if (count == 0) {
        writeLine(out, NoDeviceMessage);
        return 1;
    }

    wchar_t countLine[64];
    std::swprintf(countLine, sizeof countLine / sizeof countLine[0], CountFormat,
                  static_cast<int>(count));
    writeLine(out, countLine);

    for (const DeviceNode* node = list.head; node != nullptr; node = node->next) {
        writeLine(out, node->path.get());
    }
    return static_cast<int>(count);
}

}  // namespace hidtally
