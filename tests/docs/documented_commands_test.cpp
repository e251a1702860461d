// The commands the Linux documents give a user whose boards are not found,
// and the output they show, are the texts the kernel guest runs and holds
// the system to (tests/kernel/documented): a document cannot show a command
// or an output that the guest has not seen.
#include <gtest/gtest.h>

#include <cctype>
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

// The listed texts, NAME and text each.
std::vector<std::pair<std::string, std::string>> documentedTexts() {
    std::vector<std::pair<std::string, std::string>> texts;
    std::ifstream list(std::string(HIDTALLY_SOURCE_DIR) + "/tests/kernel/documented");
    for (std::string line; std::getline(list, line);) {
        if (line.empty() || line[0] == '#') continue;
        const auto tab = line.find('\t');
        if (tab == std::string::npos) return {};
        texts.emplace_back(line.substr(0, tab), line.substr(tab + 1));
    }
    return texts;
}

constexpr const char* LinuxDocuments[] = {"README.md", "README.ja.md", "linux/hidtally.1.in",
                                          "linux/hidtally.ja.1.in"};

// A document as its reader sees it.
std::string readDocument(const std::string& document) {
    std::string text = contents(std::string(HIDTALLY_SOURCE_DIR) + "/" + document);
    return document.ends_with(".1.in") ? asRead(text) : text;
}

TEST(Documents, ShowTheCommandsTheKernelGuestRuns) {
    const auto texts = documentedTexts();
    ASSERT_GE(texts.size(), 10u) << "cannot read tests/kernel/documented, or a line there has no tab";
    for (const char* document : LinuxDocuments) {
        SCOPED_TRACE(document);
        const std::string text = readDocument(document);
        ASSERT_FALSE(text.empty()) << "cannot read it";
        for (const auto& [name, shown] : texts)
            EXPECT_NE(text.find(shown), std::string::npos) << name << ": '" << shown << "' is not in it";
    }
}

// And the other way round: wherever a document shows one of the listed
// commands (its first two words, udevadm trigger), it shows it as listed,
// so that a command changed in one place of a document, not run by the
// guest, shows. Commands are the listed texts that start with a command's
// name (lower-case letters and a space); a command named alone in
// Markdown's code (`ls -l`) shows no arguments to differ.
TEST(Documents, ShowEachListedCommandOnlyAsTheKernelGuestRunsIt) {
    const auto texts = documentedTexts();
    ASSERT_GE(texts.size(), 10u);
    std::vector<std::pair<std::string, std::string>> commands;  // the first two words, the text
    for (const auto& [name, shown] : texts) {
        std::smatch words;
        if (std::regex_search(shown, words, std::regex("^[a-z]+ [^ ]+")))
            commands.emplace_back(words.str(), shown);
    }
    ASSERT_GE(commands.size(), 8u);
    std::size_t seen = 0;
    for (const char* document : LinuxDocuments) {
        SCOPED_TRACE(document);
        const std::string text = readDocument(document);
        for (const auto& [start, _] : commands) {
            for (auto at = text.find(start); at != std::string::npos; at = text.find(start, at + 1)) {
                // A word that merely ends in the command's name (bsg, lsusb) is another.
                if (at > 0 && std::isalnum(static_cast<unsigned char>(text[at - 1]))) continue;
                ++seen;
                // The command named alone in the text (`ls -l`), without arguments.
                bool listed = text.compare(at + start.size(), 1, "`") == 0;
                for (const auto& [other, shown] : commands)
                    listed = listed || (other == start && text.compare(at, shown.size(), shown) == 0);
                EXPECT_TRUE(listed) << "'" << text.substr(at, text.find('\n', at) - at)
                                    << "' is not a command tests/kernel/documented lists";
            }
        }
    }
    EXPECT_GE(seen, commands.size() * 4);
}

}  // namespace
}  // namespace hidtally::testing
