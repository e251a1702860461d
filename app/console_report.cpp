// The report on Windows: a console takes the wide text as it is, whatever
// its code pages, while a file or a pipe gets the encoding of the user's
// ANSI code page, with a '?' for what that cannot hold.
#include <io.h>

#include <clocale>
#include <cstdio>
#include <cwchar>

#include "console_outputs.h"
#include "report.h"

namespace hidtally {

void ConsoleOutput::writeLine(const wchar_t* text) {
    DWORD written = 0;
    write_(console_, text, static_cast<DWORD>(std::wcslen(text)), &written, nullptr);
    write_(console_, L"\r\n", 2, &written, nullptr);
}

// In pieces of a fixed size, none ending inside a surrogate pair: a UTF-16
// unit takes at most 3 bytes in UTF-8 and 2 in any other ANSI code page. The
// stream still turns the line feed into CR LF.
void CodePageOutput::writeLine(const wchar_t* text) {
    constexpr std::size_t Piece = 128;
    // Not UTF-8: no look-alike for a character the code page lacks (a
    // device path written otherwise than it is), its default character.
    // UTF-8 lacks none, and Windows fails its conversion with any flag but
    // WC_ERR_INVALID_CHARS.
    const DWORD flags = codePage_ == CP_UTF8 ? 0 : WC_NO_BEST_FIT_CHARS;
    char bytes[3 * Piece];
    for (std::size_t left = std::wcslen(text); left > 0;) {
        std::size_t units = left < Piece ? left : Piece;
        // cppcheck 2.10 takes units for less than 1 here, which the loop's
        // condition rules out.
        // cppcheck-suppress knownConditionTrueFalse
        if (units == Piece && IS_HIGH_SURROGATE(text[units - 1])) --units;
        const int size = convert_(codePage_, flags, text, static_cast<int>(units), bytes,
                                  sizeof bytes, nullptr, nullptr);
        // A failed write is not reported: the status is the count, whatever
        // standard output could take.
        if (size > 0) std::fwrite(bytes, 1, static_cast<std::size_t>(size), stream_);  // NOLINT(cert-err33-c)
        text += units;
        left -= units;
    }
    std::fputc('\n', stream_);  // NOLINT(cert-err33-c): as the write above
}

// msvcrt names a selected locale LANGUAGE_COUNTRY.CODEPAGE: the digits
// after the last dot, all of what follows it.
unsigned codePageOfLocaleName(const char* name) {
    const char* digit = nullptr;
    for (const char* c = name != nullptr ? name : ""; *c != '\0'; ++c) {
        if (*c == '.') digit = c + 1;
    }
    unsigned codePage = 0;
    for (; digit != nullptr && *digit >= '0' && *digit <= '9'; ++digit) {
        codePage = codePage * 10 + static_cast<unsigned>(*digit - '0');
    }
    return digit != nullptr && *digit != '\0' ? 0 : codePage;
}

unsigned localeCodePage() {
    if (GetACP() == CP_UTF8) return CP_UTF8;
    const unsigned codePage = codePageOfLocaleName(std::setlocale(LC_CTYPE, nullptr));
    constexpr unsigned Latin1 = 28591;
    return codePage != 0 ? codePage : Latin1;
}

namespace {

// The console behind the stream, or null when the stream is a file or a pipe.
HANDLE consoleOf(std::FILE* stream) {
    const int descriptor = _fileno(stream);
    if (descriptor < 0) return nullptr;
    // msvcrt hands the handle back as an integer.
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(descriptor));  // NOLINT(performance-no-int-to-ptr)
    DWORD mode = 0;
    if (handle == INVALID_HANDLE_VALUE || !GetConsoleMode(handle, &mode)) return nullptr;
    return handle;
}

}  // namespace

int report(const DeviceList& list, std::uint32_t count, std::FILE* stream) {
    if (HANDLE console = consoleOf(stream)) {
        // Nothing of the stream's may come after the console's lines.
        std::fflush(stream);  // NOLINT(cert-err33-c): a failed flush changes neither the lines nor the count
        ConsoleOutput out(console);
        return report(list, count, out);
    }
    CodePageOutput out(stream, localeCodePage());
    return report(list, count, out);
}

}  // namespace hidtally
