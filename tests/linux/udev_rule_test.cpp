// The udev rule that opens the boards' nodes to their users names exactly
// the ids the scan accepts: a board the rule leaves out would be listed for
// root only, and one it names wrongly opened to everyone for nothing.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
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
    EXPECT_THAT(rule, ::testing::HasSubstr("SUBSYSTEM==\"hidraw\""));

    std::smatch vendor, products;
    ASSERT_TRUE(std::regex_search(rule, vendor, std::regex("ATTRS\\{idVendor\\}==\"([^\"]*)\"")));
    ASSERT_TRUE(std::regex_search(rule, products, std::regex("ATTRS\\{idProduct\\}==\"([^\"]*)\"")));
    EXPECT_EQ(vendor[1].str(), hex4(TargetVendorId));

    std::vector<std::string> named;
    std::stringstream alternatives(products[1].str());
    for (std::string product; std::getline(alternatives, product, '|');) named.push_back(product);
    std::vector<std::string> accepted;
    for (const auto product : TargetProductIds) accepted.push_back(hex4(product));
    EXPECT_THAT(named, ::testing::UnorderedElementsAreArray(accepted));
}

}  // namespace
}  // namespace hidtally::testing
