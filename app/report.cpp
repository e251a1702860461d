#include "report.h"

#include <algorithm>
#include <cstddef>
#include <cwchar>
#include <iterator>

#include "device_list.h"

namespace hidtally {
namespace {

constexpr wchar_t NoDeviceMessage[] = L"USB-IO2が見つかりません";
// The count line, "USB-IO2の接続数 %i個", around the count in plain decimal.
constexpr wchar_t CountPrefix[] = L"USB-IO2の接続数 ";
constexpr wchar_t CountSuffix[] = L"個";

// Room for the count line: the prefix, the ten digits of the largest count,
// the suffix and the terminator.
constexpr std::size_t CountLineSize =
    std::size(CountPrefix) - 1 + 10 + std::size(CountSuffix) - 1 + 1;

// Writes the count line into `line`. The digits are made here rather than by
// swprintf, whose formatter (with its floating-point support) would be most
// of the Windows program.
void formatCountLine(wchar_t (&line)[CountLineSize], std::uint32_t count) {
    wchar_t digits[10];
    std::size_t length = 0;
    do {
        digits[length++] = static_cast<wchar_t>(L'0' + count % 10);
        count /= 10;
    } while (count != 0);

    wchar_t* out = std::copy(std::begin(CountPrefix), std::end(CountPrefix) - 1, line);
    out = std::reverse_copy(digits, digits + length, out);
    std::copy(std::begin(CountSuffix), std::end(CountSuffix), out);
}

}  // namespace

int report(const DeviceList& list, std::uint32_t count, ReportOutput& out) {
    if (count == 0) {
        out.writeLine(NoDeviceMessage);
        return 1;
    }

    wchar_t countLine[CountLineSize];
    formatCountLine(countLine, count);
    out.writeLine(countLine);

    for (const DeviceNode* node = list.head; node != nullptr; node = node->next) {
        out.writeLine(node->path.get());
    }
    return static_cast<int>(count);
}

}  // namespace hidtally
