// Runs out of memory as the scan would, before any report: built with the
// shipped program's settings, it shows how such a run ends.
#include <cstdio>
#include <cwchar>
#include <new>

int wmain(int, wchar_t**) {
    std::fputws(L"not flushed", stdout);
    throw std::bad_alloc();
}
