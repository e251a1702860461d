// The documents name exactly the ids the scan accepts: the vendor and the
// products in their prose (0x1352), in the device paths and hardware ids
// they show (vid_1352&pid_0120) and in what udevadm shows (idVendor 1352).
// A document with a wrong id sends a user looking for a board that is not
// theirs.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>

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

}  // namespace
}  // namespace hidtally::testing
