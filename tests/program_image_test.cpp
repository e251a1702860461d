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

namespace hidtally::testing {
namespace {

using ::testing::Contains;
using ::testing::IsSubsetOf;
using ::testing::UnorderedElementsAre;

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::vector<std::string> lower(std::vector<std::string> names) {
    for (auto& name : names) name = lower(name);
    return names;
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

// The DLLs loaded before the entry function runs are Windows' known DLLs,
// which always come from the system; HID, which is not, is loaded on first
// use, after the entry function has restricted the search.
TEST_F(Program, ImportsOnlyKnownDllsAndLoadsHidOnFirstUse) {
    const std::vector<std::string> known = {"kernel32.dll", "msvcrt.dll", "setupapi.dll"};
    EXPECT_THAT(lower(image().imports), IsSubsetOf(known));
    EXPECT_THAT(lower(image().imports), Contains("setupapi.dll"));

    ASSERT_EQ(image().delayLoads.size(), 1u);
    EXPECT_EQ(lower(image().delayLoads[0].dll), "hid.dll");
    EXPECT_THAT(image().delayLoads[0].functions,
                UnorderedElementsAre("HidD_GetHidGuid", "HidD_GetAttributes"));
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
