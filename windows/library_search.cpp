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

unsigned systemDirectory(wchar_t* path, unsigned size) { return GetSystemDirectoryW(path, size); }

// The module stays loaded for the process's life, as the delay-load helper
// would keep it.
void loadLibrary(const wchar_t* path, unsigned long flags) { LoadLibraryExW(path, nullptr, flags); }

template <typename Call>
Call typed(void* call) {
    return reinterpret_cast<Call>(reinterpret_cast<void (*)()>(call));
}

// Loads the system directory's copy of `dll`. With an altered search path
// the DLL's own dependencies are also looked for in the system directory
// first, not in the program's folder.
void loadFromSystemDirectory(const LibrarySearchCalls& calls, const wchar_t* dll) {
    wchar_t path[MAX_PATH];
    const unsigned length = calls.systemDirectory(path, MAX_PATH);
    if (length == 0 || length + 1 + std::wcslen(dll) >= std::size(path)) return;
    path[length] = L'\\';
    std::wcscpy(path + length + 1, dll);
    calls.loadLibrary(path, LOAD_WITH_ALTERED_SEARCH_PATH);
}

}  // namespace

// Looked up rather than imported, so that the program still starts on a
// Windows that lacks the call.
void* kernelCall(const char* name) {
    HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    if (kernel == nullptr) return nullptr;
    return reinterpret_cast<void*>(GetProcAddress(kernel, name));
}

void restrictLibrarySearch() { restrictLibrarySearch({kernelCall, systemDirectory, loadLibrary}); }

void restrictLibrarySearch(const LibrarySearchCalls& calls) {
    using SetDefaultDllDirectoriesCall = BOOL(WINAPI*)(DWORD);
    const auto setDefaultDllDirectories =
        typed<SetDefaultDllDirectoriesCall>(calls.kernelCall("SetDefaultDllDirectories"));
    if (setDefaultDllDirectories != nullptr &&
        setDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32)) {
        return;
    }

    // An empty directory takes the current directory out of the search (a
    // null one would put it back).
    using SetDllDirectoryCall = BOOL(WINAPI*)(LPCWSTR);
    const auto setDllDirectory = typed<SetDllDirectoryCall>(calls.kernelCall("SetDllDirectoryW"));
    if (setDllDirectory != nullptr) setDllDirectory(L"");

    for (const wchar_t* dll : DelayLoadedDlls) loadFromSystemDirectory(calls, dll);
}

}  // namespace hidtally
