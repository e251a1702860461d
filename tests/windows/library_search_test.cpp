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
    bool systemDirectoryFails = false;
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
    if (windows->systemDirectoryFails) return 0;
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

// Where the system directory cannot be had, nothing is loaded by a path
// that would then start at the root of the current drive (\\hid.dll).
TEST(LibrarySearch, LoadsNothingByPathWithoutTheSystemDirectory) {
    Windows failing;
    failing.hasSetDefaultDllDirectories = false;
    failing.systemDirectoryFails = true;
    EXPECT_THAT(restrictedOn(failing), ElementsAre("SetDllDirectoryW(\"\")"));
}

// A path is loaded only where it and its terminator fit in MAX_PATH units:
// by the system directory's length, which DLLs' paths take 259 units, which
// exactly 260.
struct DeepDirectory {
    std::size_t length;
    std::vector<std::string> loaded;
};

TEST(LibrarySearch, LoadsByPathExactlyTheDllsWhosePathsFitInMaxPath) {
    const std::string hid = "hid.dll", setupapi = "setupapi.dll";
    for (const auto& [length, loaded] : {
             DeepDirectory{MAX_PATH - 1 - 1 - setupapi.size(), {hid, setupapi}},  // setupapi.dll: 259
             DeepDirectory{MAX_PATH - 1 - setupapi.size(), {hid}},                // setupapi.dll: 260
             DeepDirectory{MAX_PATH - 1 - 1 - hid.size(), {hid}},                 // hid.dll: 259
             DeepDirectory{MAX_PATH - 1 - hid.size(), {}},                        // hid.dll: 260
             DeepDirectory{MAX_PATH - 1, {}},  // the longest directory Windows gives
         }) {
        Windows deep;
        deep.hasSetDefaultDllDirectories = false;
        deep.systemDirectory = L"C:\\" + std::wstring(length - 3, L'x');
        std::vector<std::string> expected{"SetDllDirectoryW(\"\")"};
        for (const std::string& dll : loaded) {
            expected.push_back("LoadLibraryExW(C:\\" + std::string(length - 3, 'x') + "\\" + dll + ", 8)");
        }
        EXPECT_EQ(restrictedOn(deep), expected) << "a system directory of " << length << " units";
    }
}

// The system's own lookup by name, which the restriction gets in the
// program, finds both calls it asks for where Windows has them (Wine has
// both, SetDllDirectoryW in kernel32 alone, not in kernelbase), and nothing
// for a call no Windows has.
TEST(LibrarySearch, TheSystemLookupFindsTheRestrictionsCallsInKernel32) {
    EXPECT_NE(hidtally::kernelCall("SetDefaultDllDirectories"), nullptr);
    EXPECT_NE(hidtally::kernelCall("SetDllDirectoryW"), nullptr);
    EXPECT_EQ(hidtally::kernelCall("SetDllDirectoryOfNoWindows"), nullptr);
}

}  // namespace
}  // namespace hidtally::testing
