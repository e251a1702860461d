#include "device_list.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <new>
#include <string>
#include <vector>

#include "allocation_counter.h"
#include "fake_hid_platform.h"
#include "interfaces.h"

namespace hidtally::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// What every scan must leave behind, whatever the platform answered.
void expectCleanScan(const FakeHidPlatform& platform, const DeviceList& list) {
    EXPECT_THAT(platform.violations, IsEmpty());
    EXPECT_TRUE(platform.allReleased());
    EXPECT_EQ(platform.handlesOpened, platform.handlesClosed);
    EXPECT_EQ(platform.setsMade, platform.setsDestroyed);
    std::string fault;
    pathsOf(list, &fault);
    EXPECT_EQ(fault, "");
}

struct IdentityCase {
    const char* name;
    USHORT vendorId;
    USHORT productId;
    USHORT versionNumber;
    bool accepted;
};

void PrintTo(const IdentityCase& c, std::ostream* os) { *os << c.name; }

class Identity : public ::testing::TestWithParam<IdentityCase> {};

TEST_P(Identity, OnlyTheTargetVendorWithATargetProductIsListed) {
    const IdentityCase& c = GetParam();
    FakeInterface device = foreign(0, c.vendorId, c.productId);
    device.versionNumber = c.versionNumber;
    FakeHidPlatform platform({device});
    DeviceList list;

    const std::uint32_t count = list.scan(platform);

    EXPECT_EQ(count, c.accepted ? 1u : 0u);
    EXPECT_EQ(pathsOf(list), c.accepted ? std::vector<std::wstring>{device.path}
                                        : std::vector<std::wstring>{});
    EXPECT_EQ(platform.handlesOpened, 1);
    EXPECT_THAT(platform.enumeratedIndexes, ElementsAre(0u, 1u));
    expectCleanScan(platform, list);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Identity,
    ::testing::Values(IdentityCase{"product_0120", 0x1352, 0x0120, 0x0100, true},
                      IdentityCase{"product_0121", 0x1352, 0x0121, 0x0100, true},
                      IdentityCase{"version_0000", 0x1352, 0x0120, 0x0000, true},
                      IdentityCase{"version_ffff", 0x1352, 0x0121, 0xFFFF, true},
                      IdentityCase{"product_below_the_list", 0x1352, productBelowTheList(), 0x0100, false},
                      IdentityCase{"product_above_the_list", 0x1352, productAboveTheList(), 0x0100, false},
                      IdentityCase{"product_2001", 0x1352, 0x2001, 0x0100, false},
                      IdentityCase{"vendor_1353", 0x1353, 0x0120, 0x0100, false},
                      IdentityCase{"vendor_5213", 0x5213, 0x0121, 0x0100, false},
                      IdentityCase{"vendor_0000", 0x0000, 0x0000, 0x0000, false}),
    [](const auto& test) { return std::string(test.param.name); });

// One interface among five is spoiled at a chosen member index; the others
// are all accepted and must be listed in order around it.
enum class Spoil {
    FetchFails,
    OpenFails,
    AttributesFail,
    NoSizeReported,
    SizeZero,
    SizeTooSmall,
    SizeTooShortForAPath,
    SizeBeyondAnyPath,
    SizeAtTheTopOfDword,
};

// The largest record that can hold a path CreateFileW opens: 32767 code units
// and the terminator.
constexpr DWORD LongestPathUnits = 32767;
constexpr DWORD LargestDetailSize =
    DWORD{offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_W, DevicePath)} +
    (LongestPathUnits + 1) * DWORD{sizeof(WCHAR)};

struct SpoilCase {
    const char* name;
    Spoil spoil;
    bool opened;  // whether the spoiled interface still gets as far as the open
};

void PrintTo(const SpoilCase& c, std::ostream* os) { *os << c.name; }

void spoil(FakeInterface& device, Spoil how) {
    switch (how) {
        case Spoil::FetchFails: device.fetchFails = true; break;
        case Spoil::OpenFails: device.openFails = true; break;
        case Spoil::AttributesFail: device.attributesFail = true; break;
        case Spoil::NoSizeReported: device.sizeReported = false; break;
        case Spoil::SizeZero: device.reportedSize = 0; break;
        case Spoil::SizeTooSmall: device.reportedSize = 2; break;
        // cbSize and one byte short of a terminating wide character.
        case Spoil::SizeTooShortForAPath:
            device.reportedSize = DWORD{sizeof(DWORD) + sizeof(WCHAR) - 1};
            break;
        case Spoil::SizeBeyondAnyPath: device.reportedSize = LargestDetailSize + 1; break;
        // With the scan's own terminator behind it, this size wraps on 32-bit x86.
        case Spoil::SizeAtTheTopOfDword: device.reportedSize = 0xFFFFFFFF; break;
    }
}

class SkippedInterface : public ::testing::TestWithParam<std::tuple<SpoilCase, int>> {};

TEST_P(SkippedInterface, IsLeftOutAndTheWalkGoesOn) {
    const auto& [c, spoiled] = GetParam();
    std::vector<FakeInterface> devices;
    std::vector<std::wstring> expected;
    std::vector<std::size_t> expectedOpened;
    for (int i = 0; i < 5; ++i) {
        devices.push_back(accepted(i, i % 2 ? 0x0121 : 0x0120));
        if (i == spoiled) {
            spoil(devices.back(), c.spoil);
            if (c.opened) expectedOpened.push_back(static_cast<std::size_t>(i));
        } else {
            expected.push_back(devices.back().path);
            expectedOpened.push_back(static_cast<std::size_t>(i));
        }
    }
    FakeHidPlatform platform(devices);
    DeviceList list;

    EXPECT_EQ(list.scan(platform), 4u);
    EXPECT_EQ(pathsOf(list), expected);
    EXPECT_EQ(platform.openedInterfaces, expectedOpened);
    EXPECT_THAT(platform.enumeratedIndexes, ElementsAre(0u, 1u, 2u, 3u, 4u, 5u));
    EXPECT_EQ(platform.setsDestroyed, 1);
    expectCleanScan(platform, list);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SkippedInterface,
    ::testing::Combine(
        ::testing::Values(SpoilCase{"fetch_fails", Spoil::FetchFails, false},
                          SpoilCase{"open_fails", Spoil::OpenFails, true},
                          SpoilCase{"attributes_fail", Spoil::AttributesFail, true},
                          SpoilCase{"no_size_reported", Spoil::NoSizeReported, false},
                          SpoilCase{"size_zero", Spoil::SizeZero, false},
                          SpoilCase{"size_below_cbsize", Spoil::SizeTooSmall, false},
                          SpoilCase{"size_without_room_for_a_path", Spoil::SizeTooShortForAPath, false},
                          SpoilCase{"size_beyond_any_path", Spoil::SizeBeyondAnyPath, false},
                          SpoilCase{"size_at_the_top_of_dword", Spoil::SizeAtTheTopOfDword, false}),
        ::testing::Values(0, 2, 4)),
    [](const auto& test) {
        return std::string(std::get<0>(test.param).name) + "_at_" +
               std::to_string(std::get<1>(test.param));
    });

TEST(Scan, KeepsEnumerationOrderAcrossEveryKindOfSkip) {
    std::vector<FakeInterface> devices = {
        foreign(0, 0x045E, 0x0120),       // another vendor
        accepted(1),                      // detail fetch fails
        accepted(2, 0x0121),
        foreign(3, 0x1352, productAboveTheList()),  // another product
        accepted(4),                      // cannot be opened
        accepted(5),
        accepted(6, 0x0121),              // attributes cannot be read
        foreign(7, 0x1352, 0x0001),
        foreign(8, 0x0000, 0x0121),
        accepted(9, 0x0121),
    };
    devices[1].fetchFails = true;
    devices[4].openFails = true;
    devices[6].attributesFail = true;
    FakeHidPlatform platform(devices);
    DeviceList list;

    EXPECT_EQ(list.scan(platform), 3u);
    EXPECT_THAT(pathsOf(list), ElementsAre(devices[2].path, devices[5].path, devices[9].path));
    EXPECT_EQ(platform.handlesOpened, 8);
    expectCleanScan(platform, list);
}

TEST(Scan, EnumerationFailurePartWayKeepsWhatWasFound) {
    std::vector<FakeInterface> devices;
    for (int i = 0; i < 6; ++i) devices.push_back(accepted(i));
    FakeHidPlatform platform(devices);
    platform.enumerationFailsAt = 3;
    DeviceList list;

    EXPECT_EQ(list.scan(platform), 3u);
    EXPECT_THAT(pathsOf(list), ElementsAre(devices[0].path, devices[1].path, devices[2].path));
    EXPECT_THAT(platform.enumeratedIndexes, ElementsAre(0u, 1u, 2u, 3u));
    EXPECT_EQ(platform.setsDestroyed, 1);
    expectCleanScan(platform, list);
}

TEST(Scan, NoInterfacesPresentGivesAnEmptyList) {
    FakeHidPlatform platform;
    DeviceList list;

    EXPECT_EQ(list.scan(platform), 0u);
    EXPECT_EQ(list.head, nullptr);
    EXPECT_EQ(list.tail, nullptr);
    EXPECT_THAT(platform.enumeratedIndexes, ElementsAre(0u));
    EXPECT_EQ(platform.setsDestroyed, 1);
    expectCleanScan(platform, list);
}

TEST(Scan, AppendsBehindEarlierNodesAndCountsOnlyItsOwn) {
    FakeHidPlatform first({accepted(0), accepted(1)});
    FakeHidPlatform second({foreign(2), accepted(3), accepted(4, 0x0121), accepted(5)});
    DeviceList list;
    ASSERT_EQ(list.scan(first), 2u);

    EXPECT_EQ(list.scan(second), 3u);
    EXPECT_THAT(pathsOf(list), ElementsAre(hidPath(0), hidPath(1), hidPath(3),
                                           hidPath(4, 0x1352, 0x0121), hidPath(5)));
    expectCleanScan(second, list);
}

TEST(Scan, UnavailableSetLeavesTheListUntouched) {
    FakeHidPlatform earlier({accepted(0), accepted(1)});
    DeviceList list;
    ASSERT_EQ(list.scan(earlier), 2u);
    DeviceNode* const head = list.head;
    DeviceNode* const tail = list.tail;

    FakeHidPlatform platform({accepted(2)});
    platform.setUnavailable = true;
    EXPECT_EQ(list.scan(platform), 0u);

    EXPECT_EQ(list.head, head);
    EXPECT_EQ(list.tail, tail);
    EXPECT_THAT(pathsOf(list), ElementsAre(hidPath(0), hidPath(1)));
    EXPECT_THAT(platform.enumeratedIndexes, IsEmpty());
    EXPECT_EQ(platform.setsMade, 0);
    EXPECT_EQ(platform.setsDestroyed, 0);
    expectCleanScan(platform, list);
}

// How the platform delivers a path, and the path the node must then hold.
struct PathCase {
    const char* name;
    std::wstring reported;
    std::optional<DWORD> extraBytes;  // the size query asks for this much more
    bool unterminated;
    std::wstring listed;
};

void PrintTo(const PathCase& c, std::ostream* os) { *os << c.name; }

class DevicePath : public ::testing::TestWithParam<PathCase> {};

TEST_P(DevicePath, IsCopiedAsReportedAndNoFurther) {
    const PathCase& c = GetParam();
    FakeInterface device = accepted(0);
    device.path = c.reported;
    device.unterminated = c.unterminated;
    if (c.extraBytes) {
        const DWORD exact = FakeHidPlatform::exactSize(c.reported) -
                            (c.unterminated ? DWORD{sizeof(WCHAR)} : DWORD{0});
        device.reportedSize = exact + *c.extraBytes;
    }
    FakeHidPlatform platform({device, accepted(1)});
    DeviceList list;

    EXPECT_EQ(list.scan(platform), 2u);
    EXPECT_THAT(pathsOf(list), ElementsAre(c.listed, hidPath(1)));
    EXPECT_THAT(platform.openedInterfaces, ElementsAre(0u, 1u));
    expectCleanScan(platform, list);
}

INSTANTIATE_TEST_SUITE_P(
    Table, DevicePath,
    ::testing::Values(
        PathCase{"case_and_spaces_kept", L"\\\\?\\HID#Vid_1352&Pid_0120#6&1A2b&0&0000 ", {}, false,
                 L"\\\\?\\HID#Vid_1352&Pid_0120#6&1A2b&0&0000 "},
        PathCase{"beyond_ascii", L"\\\\?\\hid#vid_1352&pid_0120#\u30dc\u30fc\u30c9#\u00e9", {}, false,
                 L"\\\\?\\hid#vid_1352&pid_0120#\u30dc\u30fc\u30c9#\u00e9"},
        PathCase{"larger_buffer_than_needed", hidPath(0), 40, false, hidPath(0)},
        PathCase{"odd_buffer_size", hidPath(0), 3, false, hidPath(0)},
        PathCase{"unterminated", hidPath(0), 0, true, hidPath(0)},
        PathCase{"unterminated_with_half_unit", hidPath(0), 1, true, hidPath(0)},
        // What the platform filled is the path, to the buffer's last whole unit.
        PathCase{"unterminated_in_a_larger_buffer", hidPath(0), 9, true,
                 hidPath(0) + std::wstring(8 / sizeof(WCHAR), FakeHidPlatform::fillerUnit())},
        PathCase{"single_character", L"x", {}, false, L"x"},
        PathCase{"longest_openable", std::wstring(LongestPathUnits, L'p'), {}, false,
                 std::wstring(LongestPathUnits, L'p')},
        PathCase{"embedded_zero_ends_it", std::wstring(L"\\\\?\\hid#a\0b", 11), {}, false,
                 L"\\\\?\\hid#a"}),
    [](const auto& test) { return std::string(test.param.name); });

// The smallest record a size query can answer without skipping: cbSize and
// a terminator, an empty path. It is fetched and the open is tried with that
// empty path, which Windows refuses like any name it cannot open; the walk
// goes on.
TEST(DevicePath, EmptyRecordIsFetchedAndItsRefusedOpenSkipsIt) {
    FakeInterface empty = accepted(1);
    empty.path = L"";
    empty.openFails = true;
    ASSERT_EQ(FakeHidPlatform::exactSize(empty.path),
              DWORD{offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_W, DevicePath)} + DWORD{sizeof(WCHAR)});
    FakeHidPlatform platform({accepted(0), empty, accepted(2)});
    DeviceList list;

    EXPECT_EQ(list.scan(platform), 2u);
    EXPECT_THAT(pathsOf(list), ElementsAre(hidPath(0), hidPath(2)));
    EXPECT_THAT(platform.openedInterfaces, ElementsAre(0u, 1u, 2u));
    expectCleanScan(platform, list);
}

// The detail buffer is made anew only for a record larger than any before:
// over many records of one size it is made once, and beyond it a scan
// allocates only the node and the path of each accepted interface.
TEST(DetailBuffer, IsMadeOnceForRecordsOfOneSize) {
    std::vector<FakeInterface> devices;
    int acceptedCount = 0;
    for (int i = 0; i < 40; ++i) {
        if (i % 4 == 3) {
            devices.push_back(accepted(i, 0x0121));
            ++acceptedCount;
        } else {
            devices.push_back(foreign(i, 0x045E, 0x0120));
        }
        ASSERT_EQ(FakeHidPlatform::exactSize(devices.back().path),
                  FakeHidPlatform::exactSize(devices.front().path));
    }
    FakeHidPlatform platform(devices);
    DeviceList list;

    const AllocationCount before = allocations();
    ASSERT_EQ(list.scan(platform), static_cast<std::uint32_t>(acceptedCount));
    EXPECT_EQ(allocations().made - before.made, 1 + 2 * acceptedCount);
    expectCleanScan(platform, list);
}

// A record from a platform that writes its path and nothing more, after an
// earlier record: the path ends where the platform stopped, with nothing
// behind it of the earlier record (whose buffer it reuses) or of the fresh
// memory (when it needs a larger one, which the test allocator fills with a
// pattern).
struct ReuseCase {
    const char* name;
    std::wstring earlierPath;
    int extraBytes;  // the later record's size beyond its path's exact size
    bool sameSizeAsEarlier;
};

void PrintTo(const ReuseCase& c, std::ostream* os) { *os << c.name; }

class DetailBufferReuse : public ::testing::TestWithParam<ReuseCase> {};

TEST_P(DetailBufferReuse, PathIsExactlyWhatThePlatformWrote) {
    const ReuseCase& c = GetParam();
    FakeInterface earlier = foreign(0);
    earlier.path = c.earlierPath;
    FakeInterface later = accepted(1);
    later.writesOnlyThePath = true;
    later.reportedSize = c.sameSizeAsEarlier
                             ? FakeHidPlatform::exactSize(earlier.path)
                             : FakeHidPlatform::exactSize(later.path) + DWORD(c.extraBytes);
    ASSERT_GT(*later.reportedSize, FakeHidPlatform::exactSize(later.path));
    FakeHidPlatform platform({earlier, later, accepted(2)});
    DeviceList list;

    EXPECT_EQ(list.scan(platform), 2u);
    EXPECT_THAT(pathsOf(list), ElementsAre(hidPath(1), hidPath(2)));
    expectCleanScan(platform, list);
}

INSTANTIATE_TEST_SUITE_P(
    Table, DetailBufferReuse,
    ::testing::Values(
        ReuseCase{"shorter_than_the_earlier_record",
                  hidPath(0) + L"#with-a-tail-much-longer-than-the-next-record-needs", 40, false},
        ReuseCase{"as_long_as_the_earlier_record",
                  hidPath(0) + L"#with-a-tail-much-longer-than-the-next-record-needs", 0, true},
        ReuseCase{"longer_than_the_earlier_record_in_fresh_memory", L"x", 40, false}),
    [](const auto& test) { return std::string(test.param.name); });

// Releasing a list frees exactly its n paths and n nodes, and a scan keeps
// nothing else: after list and platform are gone, nothing is left allocated.
class Release : public ::testing::TestWithParam<int> {};

TEST_P(Release, FreesEveryNodeAndPath) {
    const int n = GetParam();
    const AllocationCount before = allocations();
    {
        std::vector<FakeInterface> devices;
        for (int i = 0; i < n; ++i) {
            devices.push_back(foreign(2 * i));
            devices.push_back(accepted(2 * i + 1));
        }
        FakeHidPlatform platform(devices);
        AllocationCount beforeRelease;
        {
            DeviceList list;
            ASSERT_EQ(list.scan(platform), static_cast<std::uint32_t>(n));
            beforeRelease = allocations();
        }
        EXPECT_EQ(beforeRelease.live - allocations().live, 2 * n);
        EXPECT_TRUE(platform.allReleased());
    }
    EXPECT_EQ(allocations().live, before.live);
}

INSTANTIATE_TEST_SUITE_P(Counts, Release, ::testing::Values(0, 1, 3, 50));

// Memory running out at any allocation of a scan over interfaces of every
// kind: the exception leaves the scan; the handles, the set and every byte
// are released on the way out; the list holds the nodes appended before it,
// in order, and is released at the end of its scope.
TEST(Scan, OutOfMemoryAtEveryAllocationReleasesEverything) {
    std::vector<FakeInterface> devices = {accepted(0), foreign(1),        accepted(2),
                                          accepted(3), accepted(4, 0x0121), accepted(5),
                                          accepted(6), accepted(7)};
    devices[1].path += L"#a-longer-path-than-the-first";  // the detail buffer must grow for it
    devices[2].openFails = true;
    devices[3].fetchFails = true;
    devices[5].attributesFail = true;
    devices[6].sizeReported = false;
    const std::vector<std::wstring> found = {hidPath(0), hidPath(4, 0x1352, 0x0121), hidPath(7)};

    std::int64_t failing = 1;
    for (;; ++failing) {
        ASSERT_LT(failing, 100) << "the scan never completed";
        const AllocationCount before = allocations();
        bool threw = false;
        {
            FakeHidPlatform platform(devices);
            {
                DeviceList list;
                failAllocation(failing);
                try {
                    list.scan(platform);
                } catch (const std::bad_alloc&) {
                    threw = true;
                }
                failAllocation(0);
                std::string fault;
                const std::vector<std::wstring> listed = pathsOf(list, &fault);
                EXPECT_EQ(fault, "") << "allocation " << failing;
                ASSERT_LE(listed.size(), found.size());
                EXPECT_TRUE(std::equal(listed.begin(), listed.end(), found.begin()))
                    << "allocation " << failing;
                if (!threw) {
                    EXPECT_EQ(listed, found);
                }
            }
            EXPECT_THAT(platform.violations, IsEmpty()) << "allocation " << failing;
            EXPECT_TRUE(platform.allReleased()) << "allocation " << failing;
            EXPECT_EQ(platform.setsMade, platform.setsDestroyed) << "allocation " << failing;
        }
        EXPECT_EQ(allocations().live, before.live) << "allocation " << failing;
        if (!threw) break;
    }
    // The detail buffer, made for the first interface and again for the
    // longer second one, and a node and a path for each of the three
    // accepted: eight allocations, every one of them survived.
    EXPECT_EQ(failing, 9);
}

}  // namespace
}  // namespace hidtally::testing
