// The report on Windows: a console takes the wide text as it is, whatever
// its code pages, while a file or a pipe gets the locale's encoding.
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
    StreamOutput out(stream);
    return report(list, count, out);
}

}  // namespace hidtally
