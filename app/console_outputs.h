// The outputs of the report on Windows: a console, which takes the wide text
// as it is, and a file or a pipe, which takes it in one code page.
#pragma once

#include <cstdio>

#include "report.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

namespace hidtally {

// A console's lines, each written by WriteConsoleW (or the call given in its
// place) and ended by CR LF: no conversion to a code page, so the Japanese
// comes out on any console that has the characters.
class ConsoleOutput final : public ReportOutput {
public:
    using WriteCall = BOOL(WINAPI*)(HANDLE, const void*, DWORD, DWORD*, void*);
    explicit ConsoleOutput(HANDLE console, WriteCall write = WriteConsoleW)
        : console_(console), write_(write) {}
    void writeLine(const wchar_t* text) override;

private:
    HANDLE console_;
    WriteCall write_;
};

// A file or a pipe: the text in one code page, written as bytes, with a
// character the code page lacks written as its default character, so that
// the rest of the line (the count among it) still comes out. Converted by
// WideCharToMultiByte (or the call given in its place).
class CodePageOutput final : public ReportOutput {
public:
    using ConvertCall = int(WINAPI*)(UINT, DWORD, LPCWCH, int, LPSTR, int, LPCCH, LPBOOL);
    CodePageOutput(std::FILE* stream, unsigned codePage, ConvertCall convert = WideCharToMultiByte)
        : stream_(stream), codePage_(codePage), convert_(convert) {}
    void writeLine(const wchar_t* text) override;

private:
    std::FILE* stream_;
    unsigned codePage_;
    ConvertCall convert_;
};

// The code page that the selected locale converts wide text to: the user's
// ANSI code page, UTF-8 where that is the ANSI code page (which msvcrt
// cannot select), Latin-1 under the minimal locale, whose conversion takes
// each character below 256 as its byte.
unsigned localeCodePage();

// The code page that a locale name of msvcrt's names (Japanese_Japan.932),
// or 0 where it names none.
unsigned codePageOfLocaleName(const char* name);

}  // namespace hidtally
