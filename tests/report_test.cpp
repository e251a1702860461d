#include "report.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cctype>
#include <clocale>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#ifdef _WIN32
#include <process.h>
#define processId _getpid
#else
#include <unistd.h>
#define processId getpid
#endif

#include "device_list.h"
#include "fake_hid_platform.h"
#include "interfaces.h"

namespace hidtally::testing {
namespace {

// The two messages as the user's console receives them, and its line end.
#ifdef _WIN32
// Code page 932 (Shift_JIS); the text-mode stream writes CR LF.
constexpr char JapaneseLocale[] = ".932";
const std::string NoDevice =
    "USB-IO2\x82\xAA\x8C\xA9\x82\xC2\x82\xA9\x82\xE8\x82\xDC\x82\xB9\x82\xF1";
const std::string CountPrefix = "USB-IO2\x82\xCC\x90\xDA\x91\xB1\x90\x94\x20";
const std::string CountSuffix = "\x8C\xC2";
const std::string LineEnd = "\r\n";
#else
constexpr char JapaneseLocale[] = "C.UTF-8";
const std::string NoDevice =
    "USB-IO2\xE3\x81\x8C\xE8\xA6\x8B\xE3\x81\xA4\xE3\x81\x8B\xE3\x82\x8A\xE3\x81\xBE\xE3\x81\x9B"
    "\xE3\x82\x93";
const std::string CountPrefix = "USB-IO2\xE3\x81\xAE\xE6\x8E\xA5\xE7\xB6\x9A\xE6\x95\xB0\x20";
const std::string CountSuffix = "\xE5\x80\x8B";
const std::string LineEnd = "\n";
#endif

std::string narrow(const std::wstring& ascii) { return std::string(ascii.begin(), ascii.end()); }

// A locale this machine lacks skips the case, saying how to add it: a skip,
// which the test command counts as a failure, not a fault of the report.
#define SKIP_WITHOUT(locale, name)                                                           \
    if ((locale).failed())                                                                   \
    GTEST_SKIP() << "the locale " << (name) << " is not on this machine: apt-get install "  \
                 << "locales-all, or add it to /etc/locale.gen and run locale-gen"

// Runs the report under a locale into a text-mode file, as standard output
// would be, and gives back the bytes written and the exit status.
struct Written {
    std::string bytes;
    int status;
};

class ReportUnderLocale {
public:
    explicit ReportUnderLocale(const char* locale) {
        saved_ = std::setlocale(LC_ALL, nullptr);
        if (std::setlocale(LC_ALL, locale) == nullptr) failed_ = true;
    }
    ~ReportUnderLocale() { std::setlocale(LC_ALL, saved_.c_str()); }
    bool failed() const { return failed_; }

    Written run(const DeviceList& list, std::uint32_t count) {
        // ctest runs cases in parallel processes: each writes files of its own.
        const auto file = std::filesystem::temp_directory_path() /
                          ("hidtally-report-" + std::to_string(processId()) + "-" +
                           std::to_string(++runs_) + ".txt");
        Written written{};
        std::FILE* out = std::fopen(file.string().c_str(), "w");
        if (out == nullptr) return {"<cannot open " + file.string() + ">", -1};
        written.status = report(list, count, out);
        std::fclose(out);

        std::FILE* in = std::fopen(file.string().c_str(), "rb");
        if (in == nullptr) return {"<cannot read " + file.string() + ">", -1};
        char buffer[4096];
        std::size_t got;
        while ((got = std::fread(buffer, 1, sizeof buffer, in)) > 0) written.bytes.append(buffer, got);
        std::fclose(in);
        std::filesystem::remove(file);
        return written;
    }

private:
    std::string saved_;
    bool failed_ = false;
    int runs_ = 0;
};

// A list as a scan leaves it, with `n` interfaces found among others.
std::uint32_t scanned(DeviceList& list, int n) {
    std::vector<FakeInterface> devices = {foreign(100)};
    for (int i = 0; i < n; ++i) devices.push_back(accepted(i, i == 1 ? 0x0121 : 0x0120));
    FakeHidPlatform platform(devices);
    return list.scan(platform);
}

struct ReportCase {
    int found;
    int status;
};

void PrintTo(const ReportCase& c, std::ostream* os) { *os << c.found << " found"; }

class Report : public ::testing::TestWithParam<ReportCase> {};

TEST_P(Report, WritesTheMessagesByteForByteAndReturnsTheStatus) {
    const ReportCase& c = GetParam();
    DeviceList list;
    const std::uint32_t count = scanned(list, c.found);
    ASSERT_EQ(count, static_cast<std::uint32_t>(c.found));

    std::string expected;
    if (c.found == 0) {
        expected = NoDevice + LineEnd;
    } else {
        expected = CountPrefix + std::to_string(c.found) + CountSuffix + LineEnd;
        for (int i = 0; i < c.found; ++i) {
            expected += narrow(hidPath(i, 0x1352, i == 1 ? 0x0121 : 0x0120)) + LineEnd;
        }
    }

    ReportUnderLocale locale(JapaneseLocale);
    SKIP_WITHOUT(locale, JapaneseLocale);
    const Written written = locale.run(list, count);

    EXPECT_EQ(written.bytes, expected);
    EXPECT_EQ(written.status, c.status);
}

INSTANTIATE_TEST_SUITE_P(Counts, Report,
                         ::testing::Values(ReportCase{0, 1}, ReportCase{1, 1}, ReportCase{3, 3},
                                           ReportCase{12, 12}),
                         [](const auto& test) { return std::to_string(test.param.found) + "_found"; });

// The count in plain decimal: every digit, no sign, no padding, up to the
// largest count there can be.
TEST(CountLine, CarriesTheCountInPlainDecimal) {
    ReportUnderLocale locale(JapaneseLocale);
    SKIP_WITHOUT(locale, JapaneseLocale);
    const DeviceList empty;
    for (const std::uint32_t count : {1u, 9u, 10u, 99u, 100u, 1000000u, 2147483647u, 4294967295u}) {
        EXPECT_EQ(locale.run(empty, count).bytes,
                  CountPrefix + std::to_string(count) + CountSuffix + LineEnd);
    }
}

// The status a POSIX parent sees is the low 8 bits: 256 found must not read
// as 0, nor 257 as the 1 of a single board.
TEST(PosixExitStatus, StopsAt255AndKeepsEverySmallerCount) {
    DeviceList many;
    const std::uint32_t count = scanned(many, 256);
    ReportUnderLocale locale(JapaneseLocale);
    const int status = locale.run(many, count).status;
    EXPECT_EQ(status, 256);
    EXPECT_EQ(posixExitStatus(status), 255);

    for (const int small : {1, 2, 254, 255}) EXPECT_EQ(posixExitStatus(small), small);
    for (const int large : {257, 511, 65536}) EXPECT_EQ(posixExitStatus(large), 255);
}

// Under a locale whose encoding has no Japanese, each character it lacks
// comes out as '?': the count line keeps its number, so a file tells one
// board from none, and every path comes out whole on a line of its own.
struct NonJapaneseLocale {
    const char* name;
};

void PrintTo(const NonJapaneseLocale& locale, std::ostream* os) { *os << locale.name; }

class ReportWithoutJapanese : public ::testing::TestWithParam<NonJapaneseLocale> {};

TEST_P(ReportWithoutJapanese, WritesAQuestionMarkForEachJapaneseCharacter) {
    ReportUnderLocale locale(GetParam().name);
    SKIP_WITHOUT(locale, GetParam().name);

    DeviceList none;
    const Written empty = locale.run(none, scanned(none, 0));
    EXPECT_EQ(empty.bytes, "USB-IO2????????" + LineEnd);
    EXPECT_EQ(empty.status, 1);

    DeviceList three;
    const Written written = locale.run(three, scanned(three, 3));
    EXPECT_EQ(written.bytes, "USB-IO2???? 3?" + LineEnd + narrow(hidPath(0)) + LineEnd +
                                 narrow(hidPath(1, 0x1352, 0x0121)) + LineEnd +
                                 narrow(hidPath(2)) + LineEnd);
    EXPECT_EQ(written.status, 3);
}

// The minimal locale, and code pages and encodings of Western, Central and
// Eastern Europe.
#ifdef _WIN32
const auto NonJapaneseLocales = ::testing::Values(NonJapaneseLocale{"C"}, NonJapaneseLocale{".1252"},
                                                  NonJapaneseLocale{".1250"},
                                                  NonJapaneseLocale{".1251"});
#else
const auto NonJapaneseLocales =
    ::testing::Values(NonJapaneseLocale{"C"}, NonJapaneseLocale{"de_DE.ISO-8859-1"});
#endif
INSTANTIATE_TEST_SUITE_P(Locales, ReportWithoutJapanese, NonJapaneseLocales,
                         [](const auto& test) {
                             std::string name;
                             for (const char c : std::string(test.param.name)) {
                                 name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             }
                             return name;
                         });

}  // namespace
}  // namespace hidtally::testing
