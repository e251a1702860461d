// The stack protector's guard and its failure, for the shipped program.
//
// GCC's own (libssp) seeds the guard with CryptGenRandom, which brings
// ADVAPI32.dll into the imports: a DLL loaded before the entry function,
// before the library search is kept to the system directory. Here the guard
// is seeded as Microsoft's C runtime seeds its security cookie, from the
// clock, the performance counter, the process and thread ids, and where the
// system placed the stack and this image (with ASLR, a different place each
// run), all from kernel32, which the program imports anyway.
#include <cstdint>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

// A guard of zero is what an unseeded one would be; this one stands only
// until the seeding below, before any of the program's own code runs.
extern "C" {
// The names are those GCC's protected code refers to.
std::uintptr_t __stack_chk_guard =  // NOLINT(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
    static_cast<std::uintptr_t>(0x2B992DDFA232ULL);
}

namespace {

// Runs before the program's constructors and its entry function, so that no
// frame protected by the earlier guard is still active when it changes. Not
// itself protected: its own frame spans the change.
__attribute__((constructor(101), no_stack_protector)) void seedStackGuard() {
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    LARGE_INTEGER counter{};
    QueryPerformanceCounter(&counter);
    std::uint64_t seed = (std::uint64_t{now.dwHighDateTime} << 32) | now.dwLowDateTime;
    seed ^= static_cast<std::uint64_t>(counter.QuadPart);
    seed ^= std::uint64_t{GetCurrentProcessId()} << 16;
    seed ^= std::uint64_t{GetCurrentThreadId()} << 24;
    seed ^= std::uint64_t{GetTickCount()} << 40;
    seed ^= static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(&now));
    seed ^= static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(&seedStackGuard)) << 12;
    // A multiply-xorshift mix, so that each source reaches every bit.
    seed ^= seed >> 33;
    seed *= 0xFF51AFD7ED558CCDULL;
    seed ^= seed >> 33;
    auto guard = static_cast<std::uintptr_t>(seed ^ (seed >> 32));
    // A zero low byte ends a string copy at the guard, as glibc's does.
    guard &= ~static_cast<std::uintptr_t>(0xFF);
    if (guard == 0) guard = static_cast<std::uintptr_t>(0x2B992DDFA200ULL);
    __stack_chk_guard = guard;
}

}  // namespace

// A frame's guard was overwritten: the stack is not to be trusted, so
// nothing of it unwinds and nothing more runs. The process ends as Windows
// ends one whose security cookie failed, STATUS_STACK_BUFFER_OVERRUN
// (0xC0000409), a status no count of boards comes near.
extern "C" [[noreturn]] void __stack_chk_fail() {  // NOLINT(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
    TerminateProcess(GetCurrentProcess(), STATUS_STACK_BUFFER_OVERRUN);
    __builtin_trap();
}
