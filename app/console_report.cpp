// The report on Windows: a console takes the wide text as it is, whatever
// its code pages, while a file or a pipe gets the encoding of the user's
// ANSI code page.
#include <io.h>

#include <cstdio>
#include <cwchar>

#include "report.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

namespace hidtally {
namespace {

// A console's lines, written with WriteConsoleW: no conversion to a code
// page, so the Japanese comes out on any console that has the characters.
class ConsoleOutput final : public ReportOutput {
public:
    explicit ConsoleOutput(HANDLE console) : console_(console) {}

    void writeLine(const wchar_t* text) override {
        DWORD written = 0;
        WriteConsoleW(console_, text, static_cast<DWORD>(std::wcslen(text)), &written, nullptr);
        WriteConsoleW(console_, L"\r\n", 2, &written, nullptr);
    }

private:
    HANDLE console_;
};

// A file or a pipe under the UTF-8 ANSI code page (65001, which Windows 10
// and 11 can be set to): msvcrt cannot select that code page for its
// conversions, so the user's locale leaves it converting as the minimal
// locale, which has no Japanese. The text is made UTF-8 here instead and
// written as bytes; the stream still turns the line feed into CR LF.
class Utf8StreamOutput final : public ReportOutput {
public:
    explicit Utf8StreamOutput(std::FILE* stream) : stream_(stream) {}

    // In pieces of a fixed size, none ending inside a surrogate pair: each
    // UTF-16 unit takes at most 3 bytes.
    void writeLine(const wchar_t* text) override {
        constexpr std::size_t Piece = 128;
        char bytes[3 * Piece];
        for (std::size_t left = std::wcslen(text); left > 0;) {
            std::size_t units = left < Piece ? left : Piece;
            if (units == Piece && IS_HIGH_SURROGATE(text[units - 1])) --units;
            const int size = WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(units), bytes,
                                                 sizeof bytes, nullptr, nullptr);
            if (size > 0) std::fwrite(bytes, 1, static_cast<std::size_t>(size), stream_);
            text += units;
            left -= units;
        }
        std::fputc('\n', stream_);
    }

private:
    std::FILE* stream_;
};

// The console behind the stream, or null when the stream is a file or a pipe.
HANDLE consoleOf(std::FILE* stream) {
    const int descriptor = _fileno(stream);
    if (descriptor < 0) return nullptr;
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(descriptor));
    DWORD mode = 0;
    if (handle == INVALID_HANDLE_VALUE || !GetConsoleMode(handle, &mode)) return nullptr;
    return handle;
}

}  // namespace

int report(const DeviceList& list, std::uint32_t count, std::FILE* stream) {
    if (HANDLE console = consoleOf(stream)) {
        // Nothing of the stream's may come after the console's lines.
        std::fflush(stream);
        ConsoleOutput out(console);
        return report(list, count, out);
    }
    if (GetACP() == CP_UTF8) {
        Utf8StreamOutput out(stream);
        return report(list, count, out);
    }
    StreamOutput out(stream);
    return report(list, count, out);
}

}  // namespace hidtally
