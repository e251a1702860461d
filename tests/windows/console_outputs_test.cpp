// The report's outputs on Windows: a console, whose writes are recorded here
// (Wine's console makes CR LF of a bare LF, so a terminal cannot tell them
// apart), and a file or a pipe, whose lines the system's own conversion
// turns into one code page, in pieces, here against lines longer than a
// piece and with what a piece may end on, and with the conversion's
// arguments held to what Windows accepts.
#include "console_outputs.h"

#include <gtest/gtest.h>

#include <process.h>

#include <clocale>
#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace hidtally::testing {
namespace {

constexpr unsigned Utf8 = 65001;
constexpr unsigned ShiftJis = 932;
constexpr unsigned WesternEuropean = 1252;

// WideCharToMultiByte held to what Microsoft documents of its arguments,
// which Wine does not check: UTF-8 and GB18030 take no flag but
// WC_ERR_INVALID_CHARS, and UTF-8 no default character; the code pages of
// the ISO-2022 and ISCII families, UTF-7 and Symbol take no flag at all.
// The call fails with ERROR_INVALID_FLAGS or ERROR_INVALID_PARAMETER there.
constexpr DWORD ErrInvalidChars = 0x80;  // WC_ERR_INVALID_CHARS, which the headers give from Vista on

int WINAPI documentedConversion(UINT codePage, DWORD flags, LPCWCH text, int units, LPSTR bytes,
                                int size, LPCCH defaultChar, LPBOOL usedDefault) {
    const bool someFlags = codePage == CP_UTF8 || codePage == 54936;
    const bool noFlags = codePage == 42 || codePage == 65000 || (codePage >= 50220 && codePage <= 50229) ||
                         (codePage >= 57002 && codePage <= 57011);
    if ((someFlags && (flags & ~ErrInvalidChars) != 0) || (noFlags && flags != 0)) {
        SetLastError(ERROR_INVALID_FLAGS);
        return 0;
    }
    if (codePage == CP_UTF8 && (defaultChar != nullptr || usedDefault != nullptr)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return WideCharToMultiByte(codePage, flags, text, units, bytes, size, defaultChar, usedDefault);
}

// The bytes that one line gives in a text-mode file, as standard output is.
std::string written(unsigned codePage, const std::wstring& line) {
    static int files = 0;
    const auto path = std::filesystem::temp_directory_path() /
                      ("hidtally-code-page-" + std::to_string(_getpid()) + "-" +
                       std::to_string(++files) + ".txt");
    std::FILE* file = std::fopen(path.string().c_str(), "w");
    if (file == nullptr) return "<cannot open " + path.string() + ">";
    CodePageOutput(file, codePage, documentedConversion).writeLine(line.c_str());
    std::fclose(file);
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    std::filesystem::remove(path);
    return bytes;
}

std::string times(std::size_t n, const std::string& text) {
    std::string all;
    for (std::size_t i = 0; i < n; ++i) all += text;
    return all;
}

struct LineCase {
    const char* name;
    unsigned codePage;
    std::wstring line;
    std::string bytes;  // without the line end
};

void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

class CodePageLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(CodePageLine, ComesOutWholeAndEndsInCrLf) {
    EXPECT_EQ(written(GetParam().codePage, GetParam().line), GetParam().bytes + "\r\n");
}

// A piece is 128 UTF-16 units.
const std::wstring Kana300(300, L'\u3042');        // あ
const std::wstring Ascii127(127, L'a');
const std::wstring GrinningFace = L"\U0001F600";   // a surrogate pair
const std::wstring LoneHighSurrogate(1, L'\xD83D');

INSTANTIATE_TEST_SUITE_P(
    Lines, CodePageLine,
    ::testing::Values(
        LineCase{"empty", Utf8, L"", ""},
        LineCase{"one_unit_after_a_whole_piece", Utf8, std::wstring(129, L'a'),
                 std::string(129, 'a')},
        LineCase{"all_japanese_in_utf8", Utf8, Kana300, times(300, "\xE3\x81\x82")},
        LineCase{"all_japanese_in_shift_jis", ShiftJis, Kana300, times(300, "\x82\xA0")},
        LineCase{"surrogate_pair_across_a_piece_boundary", Utf8, Ascii127 + GrinningFace + L"b",
                 std::string(127, 'a') + "\xF0\x9F\x98\x80" + "b"},
        LineCase{"lone_high_surrogate_ending_a_piece_and_the_line", Utf8,
                 Ascii127 + LoneHighSurrogate, std::string(127, 'a') + "\xEF\xBF\xBD"},
        LineCase{"japanese_without_japanese_in_the_code_page", WesternEuropean,
                 L"USB-IO2\u306E\u63A5\u7D9A\u6570 2\u500B", "USB-IO2???? 2?"},
        // Best fit would make a Latin A of a fullwidth one: the path would
        // read as another than it is.
        LineCase{"no_look_alike_for_a_missing_character", WesternEuropean, L"\\\\?\\hid#\uFF21",
                 "\\\\?\\hid#?"}),
    [](const auto& test) { return std::string(test.param.name); });

// What reaches the console, call by call.
std::vector<std::wstring> consoleWrites;
HANDLE const RecordedConsole = reinterpret_cast<HANDLE>(0x5150);

BOOL WINAPI recordWrite(HANDLE console, const void* text, DWORD units, DWORD* written, void*) {
    if (console != RecordedConsole) return FALSE;
    consoleWrites.emplace_back(static_cast<const wchar_t*>(text), units);
    *written = units;
    return TRUE;
}

TEST(ConsoleLines, AreTheWideTextThenCrLfEach) {
    consoleWrites.clear();
    ConsoleOutput console(RecordedConsole, recordWrite);
    const std::wstring path = L"\\\\?\\hid#vid_1352&pid_0120#\u30DC\u30FC\u30C9";
    console.writeLine(L"USB-IO2\u306E\u63A5\u7D9A\u6570 1\u500B");
    console.writeLine(path.c_str());
    console.writeLine(L"");
    EXPECT_EQ(consoleWrites, (std::vector<std::wstring>{L"USB-IO2\u306E\u63A5\u7D9A\u6570 1\u500B",
                                                       L"\r\n", path, L"\r\n", L"", L"\r\n"}));
}

// The code page the report converts to follows the selected locale.
TEST(LocaleCodePage, IsTheSelectedLocalesOrLatin1UnderTheMinimalOne) {
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    for (const auto& [locale, codePage] :
         {std::pair<const char*, unsigned>{".932", 932}, {".1252", 1252}, {".1250", 1250}}) {
        ASSERT_NE(std::setlocale(LC_ALL, locale), nullptr) << locale;
        EXPECT_EQ(localeCodePage(), codePage) << locale;
    }
    std::setlocale(LC_ALL, "C");
    EXPECT_EQ(localeCodePage(), 28591u);
    std::setlocale(LC_ALL, saved.c_str());
}

// msvcrt's names of locales, as setlocale gives them back: the code page is
// the digits after the last dot, and nothing else may follow them.
TEST(LocaleCodePage, IsReadFromTheDigitsAfterTheNamesLastDot) {
    for (const auto& [name, codePage] : std::initializer_list<std::pair<const char*, unsigned>>{
             {"Japanese_Japan.932", 932},
             {"English_United States.1252", 1252},
             {"Polish_Poland.1250", 1250},
             {"a.b.1250", 1250},  // a dot before the code page's
             {"Japanese_Japan.932x", 0},
             {"Japanese_Japan.x932", 0},
             {"Japanese_Japan.", 0},
             {"Japanese_Japan", 0},
             {"C", 0},
             {"", 0},
             {nullptr, 0}}) {
        EXPECT_EQ(codePageOfLocaleName(name), codePage) << (name != nullptr ? name : "(null)");
    }
}

}  // namespace
}  // namespace hidtally::testing
