// Checks the built hidtally.exe of this build tree, named by HIDTALLY_PROGRAM.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <regex>
#include <string>

#include "pe_image.h"

namespace hidtally::testing {
namespace {

using ::testing::Contains;
using ::testing::IsEmpty;
using ::testing::IsSubsetOf;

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

TEST_F(Program, ImportsOnlyWindowsSystemDlls) {
    const std::vector<std::string> system = {"kernel32.dll", "msvcrt.dll", "setupapi.dll", "hid.dll"};
    EXPECT_THAT(lower(image().imports), IsSubsetOf(system));
    EXPECT_THAT(lower(image().imports), Contains("setupapi.dll"));
    EXPECT_THAT(lower(image().imports), Contains("hid.dll"));
    EXPECT_THAT(image().delayImports, IsEmpty());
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

}  // namespace
}  // namespace hidtally::testing
