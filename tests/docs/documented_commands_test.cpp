// The commands the Linux documents give a user whose boards are not found,
// and the output they show, are the texts the kernel guest runs and holds
// the system to (tests/kernel/documented): a document cannot show a command
// or an output that the guest has not seen.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <utility>
#include <vector>

namespace hidtally::testing {
namespace {

std::string contents(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// A manual page's source as its reader sees the words: no font changes,
// roff's minus as the hyphen it prints, its unbreakable space as a space,
// no line joins.
std::string asRead(std::string roff) {
    roff = std::regex_replace(roff, std::regex(R"(\\f[BIRP])"), "");
    roff = std::regex_replace(roff, std::regex(R"(\\-)"), "-");
    roff = std::regex_replace(roff, std::regex(R"(\\ )"), " ");
    return std::regex_replace(roff, std::regex(R"(\\c\n)"), "");
}

TEST(Documents, ShowTheCommandsTheKernelGuestRuns) {
    const std::string source = HIDTALLY_SOURCE_DIR;
    std::vector<std::pair<std::string, std::string>> texts;  // name, text
    std::ifstream list(source + "/tests/kernel/documented");
    ASSERT_TRUE(list) << "cannot read tests/kernel/documented";
    for (std::string line; std::getline(list, line);) {
        if (line.empty() || line[0] == '#') continue;
        const auto tab = line.find('\t');
        ASSERT_NE(tab, std::string::npos) << "no tab in: " << line;
        texts.emplace_back(line.substr(0, tab), line.substr(tab + 1));
    }
    ASSERT_GE(texts.size(), 10u);

    for (const char* document : {"README.md", "README.ja.md", "linux/hidtally.1.in", "linux/hidtally.ja.1.in"}) {
        SCOPED_TRACE(document);
        std::string text = contents(source + "/" + document);
        ASSERT_FALSE(text.empty()) << "cannot read it";
        if (std::string(document).ends_with(".1.in")) text = asRead(text);
        for (const auto& [name, shown] : texts)
            EXPECT_NE(text.find(shown), std::string::npos) << name << ": '" << shown << "' is not in it";
    }
}

}  // namespace
}  // namespace hidtally::testing
