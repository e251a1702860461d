// Built as hidtally.exe is, with its stack protector: "overrun" writes past
// a local array, which the guard must catch as the function returns;
// "guard" prints the guard this run was given, for the test to compare runs.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwchar>

extern "C" std::uintptr_t __stack_chk_guard;

namespace {

// Written through a pointer that the compiler cannot follow, so that it
// neither sees the overrun nor bounds the loop by the array.
__attribute__((noinline)) int overrun(std::size_t past) {
    char buffer[16];
    std::memset(buffer, 'x', sizeof buffer);
    char* bytes = buffer;
    asm("" : "+r"(bytes));
    for (std::size_t i = 0; i < sizeof buffer + past; ++i) bytes[i] = 'y';
    return buffer[3];
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc == 2 && std::wcscmp(argv[1], L"guard") == 0) {
        std::printf("%llx\n", static_cast<unsigned long long>(__stack_chk_guard));
        return 0;
    }
    if (argc == 2 && std::wcscmp(argv[1], L"overrun") == 0) return overrun(64);
    return 2;
}
