// Checks the built hidtally.exe of this build tree, named by HIDTALLY_PROGRAM.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <regex>
#include <string>

#include "pe_image.h"
#include "windows_calls.h"

namespace hidtally::testing {
namespace {

using ::testing::Pair;
using ::testing::UnorderedElementsAre;

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

class Program : public ::testing::Test {
protected:
    void SetUp() override {
        const char* path = std::getenv("HIDTALLY_PROGRAM");
        ASSERT_NE(path, nullptr) << "HIDTALLY_PROGRAM names no program";
        reading_ = readPeImage(path);
        ASSERT_EQ(reading_.error, "");
    }
    const PeImage& image() const { return reading_.image; }

private:
    PeReading reading_;
};

TEST_F(Program, IsAConsoleProgramForThisTarget) {
#ifdef _WIN64
    EXPECT_EQ(image().machine, 0x8664);  // x86-64
#else
    EXPECT_EQ(image().machine, 0x014C);  // i386
#endif
    EXPECT_EQ(image().subsystem, 3);  // Windows console
}

// Terminal-server aware, as Microsoft's linker marks console programs: on a
// Remote Desktop server Windows then runs it without the compatibility
// layer it puts under older programs.
TEST_F(Program, IsMarkedTerminalServerAware) {
    constexpr std::uint16_t TerminalServerAware = 0x8000;
    EXPECT_EQ(image().dllCharacteristics & TerminalServerAware, TerminalServerAware)
        << std::hex << "DllCharacteristics 0x" << image().dllCharacteristics;
}

// The 32-bit image has no SafeSEH table of its handlers (GNU ld makes
// none), and none of its code puts a handler on the SEH chain: it is marked
// NO_SEH, so that Windows calls no handler in it. The 64-bit image's
// handlers are in its exception directory, and it is left unmarked.
TEST_F(Program, Is32BitMarkedWithoutStructuredExceptionHandlers) {
    constexpr std::uint16_t NoSeh = 0x0400;
#ifdef _WIN64
    constexpr std::uint16_t Expected = 0;
#else
    constexpr std::uint16_t Expected = NoSeh;
#endif
    EXPECT_EQ(image().dllCharacteristics & NoSeh, Expected)
        << std::hex << "DllCharacteristics 0x" << image().dllCharacteristics;
}

// The DLLs loaded before the entry function runs are Windows' known DLLs on
// every supported Windows, which always come from the system; SetupAPI and
// HID, which are not known DLLs on XP, are loaded on first use, after the
// entry function has kept the search to the system directory.
TEST_F(Program, ImportsOnlyKnownDllsAndLoadsSetupApiAndHidOnFirstUse) {
    std::vector<std::string> imported;
    for (const Import& dll : image().imports) imported.push_back(lower(dll.dll));
    EXPECT_THAT(imported, UnorderedElementsAre("kernel32.dll", "msvcrt.dll"));

    std::map<std::string, std::vector<std::string>> delayed;
    for (const Import& dll : image().delayLoads) delayed[lower(dll.dll)] = dll.functions;
    EXPECT_THAT(delayed, UnorderedElementsAre(
        Pair("hid.dll", UnorderedElementsAre("HidD_GetHidGuid", "HidD_GetAttributes")),
        Pair("setupapi.dll", UnorderedElementsAre("SetupDiGetClassDevsW", "SetupDiEnumDeviceInterfaces",
                                                  "SetupDiGetDeviceInterfaceDetailW",
                                                  "SetupDiDestroyDeviceInfoList"))));
}

// The oldest Windows each program is for: 32-bit x86 from XP (SP3), x86-64
// from XP x64 and Server 2003 (SP2). Windows refuses to start a program whose
// header asks for a later version than its own, and a program that imports
// a call its Windows lacks fails to start, naming the call.
#ifdef _WIN64
constexpr WindowsRelease OldestWindows = WindowsXPx64;
#else
constexpr WindowsRelease OldestWindows = WindowsXP;
#endif

bool after(const std::uint16_t (&version)[2], const WindowsRelease& windows) {
    return version[0] > windows.major || (version[0] == windows.major && version[1] > windows.minor);
}

TEST_F(Program, AsksForNoWindowsLaterThanTheOldestSupported) {
    EXPECT_FALSE(after(image().osVersion, OldestWindows))
        << "operating system version " << image().osVersion[0] << "." << image().osVersion[1]
        << ", later than " << OldestWindows.name;
    EXPECT_FALSE(after(image().subsystemVersion, OldestWindows))
        << "subsystem version " << image().subsystemVersion[0] << "."
        << image().subsystemVersion[1] << ", later than " << OldestWindows.name;
}

TEST_F(Program, ImportsOnlyCallsThatTheOldestSupportedWindowsHas) {
    std::size_t checked = 0;
    for (const auto* table : {&image().imports, &image().delayLoads}) {
        for (const Import& dll : *table) {
            for (const std::string& function : dll.functions) {
                const std::string call = lower(dll.dll) + "!" + function;
                const auto known = firstWindowsOfCalls().find(call);
                ++checked;
                if (known == firstWindowsOfCalls().end()) {
                    ADD_FAILURE() << call << " is imported but not in the table of calls: find the "
                                     "first Windows that has it in Microsoft's documentation and "
                                     "add it (tests/support/windows_calls.h)";
                } else {
                    const std::uint16_t first[2] = {known->second.major, known->second.minor};
                    EXPECT_FALSE(after(first, OldestWindows))
                        << call << " first came with " << known->second.name << ", after "
                        << OldestWindows.name;
                }
            }
        }
    }
    EXPECT_GT(checked, 0u) << "no imported function read";
    std::cout << checked << " imported functions, each in " << OldestWindows.name << "\n";
}

TEST_F(Program, EmbedsTheManifestAskingForTheInvokersRightsAndNoUiAccess) {
    ASSERT_TRUE(image().manifest.has_value()) << "no RT_MANIFEST resource 1";
    const std::string& manifest = *image().manifest;
    std::smatch element;
    ASSERT_TRUE(std::regex_search(manifest, element, std::regex("<requestedExecutionLevel\\b[^>]*>")))
        << manifest;
    const std::string attributes = element.str();
    EXPECT_TRUE(std::regex_search(attributes, std::regex("\\blevel\\s*=\\s*\"asInvoker\"")))
        << attributes;
    EXPECT_TRUE(std::regex_search(attributes, std::regex("\\buiAccess\\s*=\\s*\"false\"")))
        << attributes;
}

// What Explorer shows in the program's properties, from the one version
// that the build sets.
TEST_F(Program, CarriesTheProjectsVersionInformation) {
    ASSERT_TRUE(image().version.has_value()) << "no RT_VERSION resource 1";
    const VersionInfo& version = *image().version;
    const std::array<std::uint16_t, 4> numbers = {HIDTALLY_VERSION_MAJOR, HIDTALLY_VERSION_MINOR,
                                                  HIDTALLY_VERSION_PATCH, 0};
    EXPECT_EQ(version.fileVersion, numbers);
    EXPECT_EQ(version.productVersion, numbers);
    // An application (VFT_APP), for 32-bit Windows NT (VOS_NT_WINDOWS32,
    // which x86-64 programs carry too), a release build: no flag set.
    EXPECT_EQ(version.fileType, 0x1u);
    EXPECT_EQ(version.fileSubtype, 0x0u);
    EXPECT_EQ(version.fileOs, 0x40004u);
    EXPECT_EQ(version.fileFlagsMask, 0x3Fu);
    EXPECT_EQ(version.fileFlags, 0x0u);
    const std::map<std::string, std::string> expected = {
        {"FileDescription", HIDTALLY_DESCRIPTION}, {"FileVersion", HIDTALLY_VERSION},
        {"InternalName", "hidtally"},             {"OriginalFilename", "hidtally.exe"},
        {"ProductName", "hidtally"},              {"ProductVersion", HIDTALLY_VERSION},
        {"LegalCopyright", HIDTALLY_COPYRIGHT}};
    EXPECT_EQ(version.strings, expected);

    // Explorer looks the strings up by the Translation entry's language and
    // code page, written as the string table's key: "040904B0" for U.S.
    // English (0x0409) in Unicode (1200). Where the two differ it shows none.
    ASSERT_EQ(version.translations.size(), 1u);
    char key[9];
    std::snprintf(key, sizeof key, "%08X", static_cast<unsigned>(version.translations[0]));
    EXPECT_EQ(lower(version.stringTableKey), lower(key));
    EXPECT_EQ(version.translations[0], 0x040904B0u);
}

// The same resource built for a version whose parts all differ (the probe
// named by HIDTALLY_VERSION_PROBE, 3.14.159): each part in its place.
TEST(VersionResource, PutsEachPartOfTheVersionInItsPlace) {
    const char* probe = std::getenv("HIDTALLY_VERSION_PROBE");
    ASSERT_NE(probe, nullptr) << "HIDTALLY_VERSION_PROBE names no program";
    const PeReading reading = readPeImage(probe);
    ASSERT_EQ(reading.error, "");
    ASSERT_TRUE(reading.image.version.has_value());
    const std::array<std::uint16_t, 4> numbers = {3, 14, 159, 0};
    EXPECT_EQ(reading.image.version->fileVersion, numbers);
    EXPECT_EQ(reading.image.version->productVersion, numbers);
    EXPECT_EQ(reading.image.version->strings.at("FileVersion"), "3.14.159");
    EXPECT_EQ(reading.image.version->strings.at("ProductVersion"), "3.14.159");
}

// The stripped program stays small enough to mail or to carry on any stick:
// at most 64 KiB on x86-64, 96 KiB on 32-bit x86 (which also carries the
// DWARF unwinder and its tables).
TEST_F(Program, StaysWithinItsSizeBudget) {
#ifdef _WIN64
    constexpr std::uintmax_t Budget = 64 * 1024;
#else
    constexpr std::uintmax_t Budget = 96 * 1024;
#endif
    const std::uintmax_t size = std::filesystem::file_size(std::getenv("HIDTALLY_PROGRAM"));
    EXPECT_LE(size, Budget) << "hidtally.exe is " << size << " bytes, its budget " << Budget
                            << " bytes";
    std::cout << "hidtally.exe: " << size << " bytes of a budget of " << Budget << "\n";
}

}  // namespace
}  // namespace hidtally::testing
