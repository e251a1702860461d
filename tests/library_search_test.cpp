// The calls that restrict the DLL search, as each kind of Windows answers
// them. Under Wine the effect of SetDllDirectoryW(L"") cannot be seen (Wine
// takes an empty directory for none), so what reaches the calls is held
// here.
#include "library_search.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

namespace hidtally::testing {
namespace {

using ::testing::ElementsAre;

// What this Windows has and answers, and what the restriction asked of it.
struct Windows {
    bool hasSetDefaultDllDirectories = true;
    BOOL setDefaultDllDirectoriesAnswers = TRUE;
    bool hasSetDllDirectory = true;
    std::wstring systemDirectory = L"C:\\Windows\\system32";
    std::vector<std::string> calls;
};

Windows* windows = nullptr;

BOOL WINAPI setDefaultDllDirectories(DWORD flags) {
    windows->calls.push_back("SetDefaultDllDirectories(" + std::to_string(flags) + ")");
    return windows->setDefaultDllDirectoriesAnswers;
}

BOOL WINAPI setDllDirectory(LPCWSTR directory) {
    windows->calls.push_back(directory == nullptr ? "SetDllDirectoryW(null)"
                             : *directory == L'\0' ? "SetDllDirectoryW(\"\")"
                                                    : "SetDllDirectoryW(a directory)");
    return TRUE;
}

void* kernelCall(const char* name) {
    const std::string call = name;
    if (call == "SetDefaultDllDirectories" && windows->hasSetDefaultDllDirectories) {
        return reinterpret_cast<void*>(setDefaultDllDirectories);
    }
    if (call == "SetDllDirectoryW" && windows->hasSetDllDirectory) {
        return reinterpret_cast<void*>(setDllDirectory);
    }
    return nullptr;
}

unsigned systemDirectory(wchar_t* path, unsigned size) {
    const std::wstring& directory = windows->systemDirectory;
    if (directory.size() + 1 > size) return static_cast<unsigned>(directory.size() + 1);
    directory.copy(path, directory.size());
    path[directory.size()] = L'\0';
    return static_cast<unsigned>(directory.size());
}

void loadLibrary(const wchar_t* path, unsigned long flags) {
    const std::wstring wide = path;
    windows->calls.push_back("LoadLibraryExW(" + std::string(wide.begin(), wide.end()) + ", " +
                             std::to_string(flags) + ")");
}

std::vector<std::string> restrictedOn(Windows& system) {
    windows = &system;
    restrictLibrarySearch({kernelCall, systemDirectory, loadLibrary});
    windows = nullptr;
    return system.calls;
}

constexpr auto SearchSystem32 = "SetDefaultDllDirectories(2048)";  // LOAD_LIBRARY_SEARCH_SYSTEM32
// LOAD_WITH_ALTERED_SEARCH_PATH is 8.
constexpr auto HidFromSystem = "LoadLibraryExW(C:\\Windows\\system32\\hid.dll, 8)";
constexpr auto SetupApiFromSystem = "LoadLibraryExW(C:\\Windows\\system32\\setupapi.dll, 8)";

TEST(LibrarySearch, IsKeptToTheSystemDirectoryWhereWindowsCanDoThat) {
    Windows windows8;
    EXPECT_THAT(restrictedOn(windows8), ElementsAre(SearchSystem32));
}

TEST(LibrarySearch, LeavesOutTheCurrentDirectoryAndLoadsBothDllsByPathWithoutTheCall) {
    Windows xp;
    xp.hasSetDefaultDllDirectories = false;
    EXPECT_THAT(restrictedOn(xp),
                ElementsAre("SetDllDirectoryW(\"\")", HidFromSystem, SetupApiFromSystem));
}

TEST(LibrarySearch, FallsBackWhereTheCallFails) {
    Windows refusing;
    refusing.setDefaultDllDirectoriesAnswers = FALSE;
    EXPECT_THAT(restrictedOn(refusing), ElementsAre(SearchSystem32, "SetDllDirectoryW(\"\")",
                                                    HidFromSystem, SetupApiFromSystem));
}

TEST(LibrarySearch, StillLoadsBothByPathWithoutSetDllDirectory) {
    Windows oldest;
    oldest.hasSetDefaultDllDirectories = false;
    oldest.hasSetDllDirectory = false;
    EXPECT_THAT(restrictedOn(oldest), ElementsAre(HidFromSystem, SetupApiFromSystem));
}

// A path that would not fit in MAX_PATH with its terminator is not cut
// short into another file's: here hid.dll's path takes 259 units and fits,
// setupapi.dll's would take 264.
TEST(LibrarySearch, LoadsOnlyTheDllsWhosePathsFit) {
    Windows deep;
    deep.hasSetDefaultDllDirectories = false;
    deep.systemDirectory = L"C:\\" + std::wstring(MAX_PATH - 12, L'x');
    const std::vector<std::string> calls = restrictedOn(deep);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0], "SetDllDirectoryW(\"\")");
    EXPECT_EQ(calls[1], "LoadLibraryExW(C:\\" + std::string(MAX_PATH - 12, 'x') + "\\hid.dll, 8)");
}

}  // namespace
}  // namespace hidtally::testing
