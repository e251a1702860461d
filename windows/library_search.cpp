#include "library_search.h"

#include <cwchar>
#include <iterator>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

namespace hidtally {
namespace {

// The delay-loaded DLLs, as the delay-load helper names them.
constexpr const wchar_t* DelayLoadedDlls[] = {L"hid.dll", L"setupapi.dll"};

// Looked up rather than imported, so that the program still starts on a
// Windows that lacks the call.
template <typename Call>
Call kernelCall(HMODULE kernel, const char* name) {
    return reinterpret_cast<Call>(reinterpret_cast<void (*)()>(GetProcAddress(kernel, name)));
}

// Loads the system directory's copy of `dll`. With an altered search path
// the DLL's own dependencies are also looked for in the system directory
// first, not in the program's folder. The module stays loaded for the
// process's life, as the delay-load helper would keep it.
void loadFromSystemDirectory(const wchar_t* dll) {
    wchar_t path[MAX_PATH];
    const UINT length = GetSystemDirectoryW(path, MAX_PATH);
    if (length == 0 || length + 1 + std::wcslen(dll) >= std::size(path)) return;
    path[length] = L'\\';
    std::wcscpy(path + length + 1, dll);
    LoadLibraryExW(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

}  // namespace

void restrictLibrarySearch() {
    HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    if (kernel == nullptr) return;

    using SetDefaultDllDirectoriesCall = BOOL(WINAPI*)(DWORD);
    const auto setDefaultDllDirectories =
        kernelCall<SetDefaultDllDirectoriesCall>(kernel, "SetDefaultDllDirectories");
    if (setDefaultDllDirectories != nullptr &&
        setDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32)) {
        return;
    }

    // An empty directory takes the current directory out of the search.
    using SetDllDirectoryCall = BOOL(WINAPI*)(LPCWSTR);
    const auto setDllDirectory = kernelCall<SetDllDirectoryCall>(kernel, "SetDllDirectoryW");
    if (setDllDirectory != nullptr) setDllDirectory(L"");

    for (const wchar_t* dll : DelayLoadedDlls) loadFromSystemDirectory(dll);
}

}  // namespace hidtally
