#include <cstdio>
#include <cwchar>

#include "report.h"

namespace hidtally {
namespace {

// A C stream: the text converted to the selected locale's encoding.
class StreamOutput final : public ReportOutput {
public:
    explicit StreamOutput(std::FILE* stream) : stream_(stream) {}

    // glibc's streams write '?' for a character the encoding lacks and never
    // fail the conversion (C, C.UTF-8 and ISO-8859-1 locales alike). A C
    // library whose conversion does fail may end the write there and leave
    // the stream in error: the line end is therefore a write of its own
    // after the error is cleared, so every line still ends and the next one
    // is still written.
    void writeLine(const wchar_t* text) override {
        // Failed writes are not reported: the status is the count, whatever
        // standard output could take.
        std::fputws(text, stream_);  // NOLINT(cert-err33-c)
        std::clearerr(stream_);
        std::fputwc(L'\n', stream_);  // NOLINT(cert-err33-c)
    }

private:
    std::FILE* stream_;
};

}  // namespace

// Here every stream, a terminal's included, takes the locale's encoding.
int report(const DeviceList& list, std::uint32_t count, std::FILE* stream) {
    StreamOutput out(stream);
    return report(list, count, out);
}

}  // namespace hidtally
