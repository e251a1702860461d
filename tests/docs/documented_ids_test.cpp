// The documents name exactly the ids the scan accepts: the vendor and the
// products in their prose (0x1352), in the device paths and hardware ids
// they show (vid_1352&pid_0120) and in what udevadm shows (idVendor 1352).
// A document with a wrong id sends a user looking for a board that is not
// theirs. And every text of the tree that lists the products (the documents,
// the udev rule, the packages' and the package managers' descriptions, the
// metainfo) lists exactly the accepted ones, each list on its own: a board
// added to the scan is named in every list still without it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "device_list.h"

namespace hidtally::testing {
namespace {

using ::testing::IsSubsetOf;

std::string hex4(unsigned id) {
    char text[5];
    std::snprintf(text, sizeof text, "%04x", id);
    return text;
}

std::set<std::string> found(const std::string& text, const char* pattern) {
    std::set<std::string> ids;
    const std::regex expression(pattern, std::regex::icase);
    for (auto it = std::sregex_iterator(text.begin(), text.end(), expression); it != std::sregex_iterator();
         ++it) {
        std::string id = (*it)[1].str();
        for (char& c : id) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        ids.insert(id);
    }
    return ids;
}

TEST(Documents, NameTheVendorAndProductsTheScanAccepts) {
    const std::set<std::string> vendor{hex4(TargetVendorId)};
    std::set<std::string> products;
    for (const auto product : TargetProductIds) products.insert(hex4(product));
    std::set<std::string> either = products;
    either.insert(vendor.begin(), vendor.end());

    for (const char* document : {"README.md", "README.ja.md", "linux/hidtally.1.in",
                                 "linux/hidtally.ja.1.in", "release/README-windows.txt"}) {
        SCOPED_TRACE(document);
        std::ifstream file(std::string(HIDTALLY_SOURCE_DIR) + "/" + document, std::ios::binary);
        ASSERT_TRUE(file) << "cannot read it";
        const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        // An id written 0xNNNN, four digits (0xC0000017 is a status).
        const auto written = found(text, "0x([0-9a-f]{4})(?![0-9a-f])");
        EXPECT_EQ(written, either) << "the ids written 0xNNNN";
        EXPECT_THAT(found(text, "vid_([0-9a-f]{4})"), IsSubsetOf(vendor));
        EXPECT_THAT(found(text, "pid_([0-9a-f]{4})"), IsSubsetOf(products));
        EXPECT_THAT(found(text, "idVendor[^0-9a-f\n]{0,12}([0-9a-f]{4})"), IsSubsetOf(vendor));
        EXPECT_THAT(found(text, "idProduct[^0-9a-f\n]{0,12}([0-9a-f]{4})"), IsSubsetOf(products));
    }
}

std::string read(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// A list of ids in a text: two or more four-digit ids (0x0120, pid_0120,
// 0120) joined by "or", "and", "|", commas and their Japanese forms, quotes
// and brackets around them allowed: "0x0120 or 0x0121", "0120|0121",
// "`PID_0120` (or `PID_0121`", "0x0120 または 0x0121".
struct IdList {
    std::size_t line = 0;
    std::set<std::string> ids;
};

std::vector<IdList> idLists(const std::string& text) {
    // An id beside a colon is a pair's (1352:0120), not a list's.
    const std::regex id("(?:^|[^0-9A-Za-z_:])((?:0x|pid_|PID_)?([0-9A-Fa-f]{4}))(?![0-9A-Za-z_:])");
    // What may stand between two ids of one list: at least one "or", "and",
    // "|", comma or their Japanese forms, with spaces, quotes, brackets and
    // a manual page's font changes (\fP).
    const std::string fill = "(?:[\\s`\"'()]|\\\\f[BIRP]|\uff08|\uff09)*";
    const std::regex joint(fill + "(?:(?:\\||,|\u3001|or|and|\u307e\u305f\u306f|\u3068)" + fill + ")+");
    std::vector<IdList> lists;
    IdList current;
    std::size_t previousEnd = std::string::npos;
    const auto close = [&] {
        if (current.ids.size() >= 2) lists.push_back(current);
        current = IdList{};
    };
    for (auto it = std::sregex_iterator(text.begin(), text.end(), id); it != std::sregex_iterator(); ++it) {
        const auto& match = *it;
        const auto start = static_cast<std::size_t>(match.position(1));
        const bool joined = previousEnd != std::string::npos &&
                            std::regex_match(text.begin() + static_cast<std::ptrdiff_t>(previousEnd),
                                             text.begin() + static_cast<std::ptrdiff_t>(start), joint);
        if (!joined) {
            close();
            current.line = static_cast<std::size_t>(
                               std::count(text.begin(), text.begin() + match.position(1), '\n')) +
                           1;
        }
        std::string digits = match[2].str();
        for (char& c : digits) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        current.ids.insert(digits);
        previousEnd = start + static_cast<std::size_t>(match.length(1));
    }
    close();
    return lists;
}

// The texts a user or a packager reads: not the build trees, not the code,
// not the fixtures (which refuse ids on purpose, all but the packaging
// example a packager copies), not the changelog's history.
bool readByUsers(const std::filesystem::path& relative, bool folder) {
    const std::string path = relative.generic_string();
    const std::string first = relative.begin()->string();
    if (first == ".git" || first.rfind("build", 0) == 0 || path == "CHANGELOG.md") return false;
    if (first == "tests") {
        return path == "tests" || path.rfind("tests/packaging", 0) == 0;
    }
    if (folder) return true;
    const std::string extension = relative.extension().string();
    return extension != ".cpp" && extension != ".h" && extension != ".c" && extension != ".cmake" &&
           relative.filename() != "CMakeLists.txt";
}

bool endsWith(const std::string& text, const std::string& end) {
    return text.size() > end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

TEST(Texts, ListExactlyTheAcceptedProducts) {
    std::set<std::string> products;
    for (const auto product : TargetProductIds) products.insert(hex4(product));
    const std::filesystem::path root(HIDTALLY_SOURCE_DIR);

    std::map<std::string, std::size_t> listsIn;
    for (auto it = std::filesystem::recursive_directory_iterator(root);
         it != std::filesystem::recursive_directory_iterator(); ++it) {
        const auto relative = std::filesystem::relative(it->path(), root);
        if (!readByUsers(relative, it->is_directory())) {
            if (it->is_directory()) it.disable_recursion_pending();
            continue;
        }
        if (!it->is_regular_file() || it->file_size() > (1u << 20)) continue;
        const std::string text = read(it->path());
        if (text.find('\0') != std::string::npos) continue;
        for (const auto& list : idLists(text)) {
            bool ofProducts = false;
            for (const auto& id : list.ids) ofProducts = ofProducts || products.count(id) != 0;
            if (!ofProducts) continue;
            ++listsIn[relative.generic_string()];
            EXPECT_EQ(list.ids, products) << relative.generic_string() << ":" << list.line
                                          << ": a list of the products that is not the scan's";
        }
    }

    // Where the lists are, so that the walk cannot pass by finding none: each
    // text that describes the boards, both halves of the zips' README, both
    // of winget's descriptions, the metainfo's.
    const std::map<std::string, std::size_t> atLeast = {
        {"README.md", 2},
        {"README.ja.md", 2},
        {"linux/hidtally.1.in", 2},
        {"linux/hidtally.ja.1.in", 2},
        {"linux/70-usb-io2.rules", 2},
        {"release/README-windows.txt", 4},
        {"release/debian/control.in", 1},
        {"tests/packaging/debian/control", 1},
        {"release/manifests/hidtally.hidtally.locale.en-US.yaml.in", 1},
        {"release/manifests/hidtally.hidtally.locale.ja-JP.yaml.in", 1}};
    for (const auto& [text, count] : atLeast) {
        EXPECT_GE(listsIn[text], count) << text << ": fewer lists of the products than it has";
    }
    std::size_t metainfo = 0;
    for (const auto& [text, count] : listsIn) {
        if (text.rfind("linux/", 0) == 0 && endsWith(text, ".metainfo.xml.in")) metainfo += count;
    }
    EXPECT_GE(metainfo, 1u) << "the metainfo's description lists the products";
}

// The shell fixtures take the ids from tests/board-ids, which reads them from
// the header: it must read what the scan compiles, and give as near misses
// only ids the scan refuses.
TEST(Fixtures, ReadTheIdsTheScanIsBuiltWith) {
    std::string command = "bash '";
    command += HIDTALLY_SOURCE_DIR;
    command += "/tests/board-ids'";
    std::FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::map<std::string, std::string> values;
    char line[512];
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
        std::string text(line);
        if (!text.empty() && text.back() == '\n') text.pop_back();
        const auto equals = text.find('=');
        if (equals != std::string::npos) values[text.substr(0, equals)] = text.substr(equals + 1);
    }
    ASSERT_EQ(pclose(pipe), 0) << command;

    std::string products;
    std::set<std::string> accepted;
    for (const auto product : TargetProductIds) {
        if (!products.empty()) products += ' ';
        products += hex4(product);
        accepted.insert(hex4(product));
    }
    EXPECT_EQ(values["board_vendor"], hex4(TargetVendorId));
    EXPECT_EQ(values["board_products"], products);
    EXPECT_EQ(values["near_vendor"], hex4(TargetVendorId + 1u));
    std::stringstream near(values["near_products"]);
    std::set<std::string> nearMisses;
    for (std::string id; near >> id;) nearMisses.insert(id);
    EXPECT_GE(nearMisses.size(), 2u) << values["near_products"];
    for (const auto& id : nearMisses) {
        EXPECT_EQ(accepted.count(id), 0u) << id << " is accepted, not a near miss";
        const unsigned value = static_cast<unsigned>(std::stoul(id, nullptr, 16));
        EXPECT_TRUE(accepted.count(hex4(value - 1)) != 0 || accepted.count(hex4(value + 1)) != 0)
            << id << " is beside no accepted product";
    }
}

// The list finder itself: what it takes for one list, and what it keeps
// apart.
TEST(Texts, IdListsAreFoundAsWritten) {
    const auto ids = [](const std::string& text) {
        std::vector<std::set<std::string>> found;
        for (const auto& list : idLists(text)) found.push_back(list.ids);
        return found;
    };
    using Ids = std::vector<std::set<std::string>>;
    const Ids pair{{"0120", "0121"}};
    EXPECT_EQ(ids("vendor 0x1352 and product 0x0120 or 0x0121."), pair);
    EXPECT_EQ(ids("ATTRS{idProduct}==\"0120|0121\""), pair);
    EXPECT_EQ(ids("`HID\\VID_1352&PID_0120` (or `PID_0121`, and"), pair);
    EXPECT_EQ(ids("product 0120, or 0121) at"), pair);
    EXPECT_EQ(ids("(vendor 0x1352, product 0x0120\nor 0x0121) are"), pair);
    EXPECT_EQ(ids("\u30d7\u30ed\u30c0\u30af\u30c8 ID 0x0120 \u307e\u305f\u306f 0x0121\uff09"), pair);
    EXPECT_EQ(ids("HID\\VID_1352&PID_0120\uff08\u307e\u305f\u306f PID_0121\uff09"), pair);
    EXPECT_EQ(ids("\\fBATTRS{idProduct}==\"0120\"\\fP\uff08\u307e\u305f\u306f 0121\uff09"), pair);
    EXPECT_EQ(ids("0x0120, 0x0121 and 0x0122"), (Ids{{"0120", "0121", "0122"}}));
    // Not lists: vendor and product pairs, device paths, a status.
    EXPECT_EQ(ids("ID 1352:0120 and 1352:0121"), Ids{});
    EXPECT_EQ(ids("\\\\?\\hid#vid_1352&pid_0120#...\n  \\\\?\\hid#vid_1352&pid_0121#..."), Ids{});
    EXPECT_EQ(ids("status 0xC0000017 or 0x0121"), Ids{});
}

}  // namespace
}  // namespace hidtally::testing
