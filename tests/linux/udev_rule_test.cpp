// The udev rule that opens the boards' nodes to their users names exactly
// the ids the scan accepts: a board the rule leaves out would be listed for
// root only, and one it names wrongly opened to everyone for nothing. And it
// opens them exactly so far: to the users at the machine (uaccess) and group
// plugdev, for reading and writing, which the scan's open asks for. The
// AppStream metainfo announces the same boards.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "device_list.h"

namespace hidtally::testing {
namespace {

std::string hex4(unsigned id) {
    char text[5];
    std::snprintf(text, sizeof text, "%04x", id);
    return text;
}

TEST(UdevRule, NamesTheVendorAndProductsTheScanAccepts) {
    std::ifstream file(HIDTALLY_UDEV_RULE);
    ASSERT_TRUE(file) << "cannot read " << HIDTALLY_UDEV_RULE;
    std::vector<std::string> rules;
    for (std::string line; std::getline(file, line);) {
        if (!line.empty() && line[0] != '#') rules.push_back(line);
    }
    ASSERT_EQ(rules.size(), 1u) << "one rule, for the boards' hidraw nodes";
    const std::string& rule = rules[0];

    // Every key of the rule with its operator, and its value.
    std::map<std::string, std::string> keys;
    const std::regex pair("([A-Za-z]+(?:\\{[^}]*\\})?)\\s*(==|!=|\\+=|-=|:=|=)\\s*\"([^\"]*)\"");
    for (auto it = std::sregex_iterator(rule.begin(), rule.end(), pair); it != std::sregex_iterator();
         ++it) {
        keys[(*it)[1].str() + (*it)[2].str()] = (*it)[3].str();
    }
    const std::string products = keys["ATTRS{idProduct}=="];
    keys.erase("ATTRS{idProduct}==");
    EXPECT_THAT(keys, ::testing::UnorderedElementsAre(
                          ::testing::Pair("SUBSYSTEM==", "hidraw"),
                          ::testing::Pair("ATTRS{idVendor}==", hex4(TargetVendorId)),
                          ::testing::Pair("MODE=", "0660"), ::testing::Pair("GROUP=", "plugdev"),
                          ::testing::Pair("TAG+=", "uaccess")))
        << rule;

    std::vector<std::string> named;
    std::stringstream alternatives(products);
    for (std::string product; std::getline(alternatives, product, '|');) named.push_back(product);
    std::vector<std::string> accepted;
    for (const auto product : TargetProductIds) accepted.push_back(hex4(product));
    EXPECT_THAT(named, ::testing::UnorderedElementsAreArray(accepted));
}

// The AppStream metainfo announces the same boards as the rule opens, one
// modalias each, as the kernel names a USB device (upper-case hex ids),
// and the program it provides.
TEST(UdevRule, MetainfoProvidesAModaliasForEachAcceptedBoard) {
    std::ifstream file(HIDTALLY_METAINFO);
    ASSERT_TRUE(file) << "cannot read " << HIDTALLY_METAINFO;
    const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    std::vector<std::string> provided;
    const std::regex modalias("<modalias>([^<]*)</modalias>");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), modalias); it != std::sregex_iterator();
         ++it) {
        provided.push_back((*it)[1].str());
    }
    std::vector<std::string> accepted;
    for (const auto product : TargetProductIds) {
        char alias[32];
        std::snprintf(alias, sizeof alias, "usb:v%04Xp%04Xd*", static_cast<unsigned>(TargetVendorId),
                      static_cast<unsigned>(product));
        accepted.push_back(alias);
    }
    EXPECT_THAT(provided, ::testing::UnorderedElementsAreArray(accepted));
    EXPECT_THAT(text, ::testing::HasSubstr("<binary>hidtally</binary>"));
}

}  // namespace
}  // namespace hidtally::testing
