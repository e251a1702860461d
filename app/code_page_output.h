// A file or a pipe on Windows: the report's text in one code page, written as
// bytes, with a character the code page lacks written as its default
// character, so that the rest of the line (the count among it) still comes
// out.
#pragma once

#include <cstdio>

#include "report.h"

namespace hidtally {

class CodePageOutput final : public ReportOutput {
public:
    CodePageOutput(std::FILE* stream, unsigned codePage) : stream_(stream), codePage_(codePage) {}
    void writeLine(const wchar_t* text) override;

private:
    std::FILE* stream_;
    unsigned codePage_;
};

// The code page that the selected locale converts wide text to: the user's
// ANSI code page, UTF-8 where that is the ANSI code page (which msvcrt
// cannot select), Latin-1 under the minimal locale, whose conversion takes
// each character below 256 as its byte.
unsigned localeCodePage();

}  // namespace hidtally
