// Searches for platform answers under which the scan breaks its promises.
//
// Each input scripts the fake platform: whether the set is available, where
// the enumeration fails, at which allocation memory runs out, and for each
// interface what the size query reports, whether the fetch, the open and the
// attribute read succeed, its path and its ids. After the scan, an
// independent model of the rules says which interfaces must be listed, and
// the run is checked against it: no argument out of place, every handle
// closed, the set destroyed once, the list exactly the interfaces that
// passed, in order, and nothing leaked.
//
// Input, byte by byte (missing bytes read as 0):
//   flags      bit 0: set unavailable; bit 1: enumeration fails at `failsAt`;
//              bits 4-7: number of interfaces
//   failsAt    member index at which the enumeration fails
//   failing    which allocation of the scan fails (0: none)
//   then per interface:
//     answer   bits 0-2 size query: 0 exact, 1 no size, 2 zero, 3 below the
//              fixed part plus a unit, 4 larger by `delta`, 5 smaller by
//              `delta`, 6 the u32 that follows, 7 0xFFFFFFFF minus `delta`;
//              bit 3 fetch fails, 4 open fails, 5 attributes fail,
//              6 path unterminated
//     delta    u8
//     [u32]    size, for answer 6
//     vendor   u16 little-endian, xor 0x1352 (0 is the target vendor)
//     product  u16, xor 0x0120 (0 and 1 are the target products)
//     version  u16
//     path     u8 mode: 0 a Windows HID path; 1 literal: u8 length, then that
//              many u16 code units (zeros included); 2 long: 32704 plus a u8
//              of 'p', across the longest path that can be opened
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "allocation_counter.h"
#include "device_list.h"
#include "fake_hid_platform.h"
#include "interfaces.h"

namespace hidtally::testing {
namespace {

class Input {
public:
    Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    std::uint8_t u8() { return at_ < size_ ? data_[at_++] : 0; }
    std::uint16_t u16() { return static_cast<std::uint16_t>(u8() | (u8() << 8)); }
    std::uint32_t u32() { return std::uint32_t{u16()} | (std::uint32_t{u16()} << 16); }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

constexpr std::size_t PathOffset = offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_W, DevicePath);

struct Script {
    std::vector<FakeInterface> interfaces;
    bool unavailable = false;
    std::optional<DWORD> failsAt;
    std::int64_t failing = 0;
};

Script read(Input& in) {
    Script script;
    const std::uint8_t flags = in.u8();
    script.unavailable = flags & 0x01;
    const std::uint8_t failsAt = in.u8();
    if (flags & 0x02) script.failsAt = failsAt;
    script.failing = in.u8();
    const int count = flags >> 4;
    for (int i = 0; i < count; ++i) {
        FakeInterface device;
        const std::uint8_t answer = in.u8();
        const std::uint8_t delta = in.u8();
        const std::uint32_t given = (answer & 7) == 6 ? in.u32() : 0;
        device.vendorId = static_cast<USHORT>(in.u16() ^ 0x1352);
        device.productId = static_cast<USHORT>(in.u16() ^ 0x0120);
        device.versionNumber = in.u16();
        switch (in.u8() % 3) {
            case 0: device.path = hidPath(i, device.vendorId, device.productId); break;
            case 1:
                for (int n = in.u8(); n > 0; --n) device.path.push_back(static_cast<WCHAR>(in.u16()));
                break;
            case 2: device.path.assign(32704 + std::size_t{in.u8()}, L'p'); break;
        }
        device.fetchFails = answer & 0x08;
        device.openFails = answer & 0x10;
        device.attributesFail = answer & 0x20;
        device.unterminated = answer & 0x40;
        const std::size_t units = device.path.size() + (device.unterminated ? 0 : 1);
        const auto exact = static_cast<DWORD>(PathOffset + units * sizeof(WCHAR));
        switch (answer & 7) {
            case 0: device.reportedSize = exact; break;
            case 1: device.sizeReported = false; break;
            case 2: device.reportedSize = 0; break;
            case 3: device.reportedSize = delta % (sizeof(DWORD) + sizeof(WCHAR)); break;
            case 4: device.reportedSize = exact + delta; break;
            case 5: device.reportedSize = exact - std::min<DWORD>(exact, delta); break;
            case 6: device.reportedSize = given; break;
            case 7: device.reportedSize = 0xFFFFFFFFu - delta; break;
        }
        script.interfaces.push_back(std::move(device));
    }
    return script;
}

// What the scan must make of a script, from the rules alone.
struct Expected {
    std::vector<std::wstring> paths;
    std::vector<DWORD> enumerated;
    int opened = 0;
    // The allocations a complete scan makes, and after which of them each
    // listed path's node stands complete.
    std::int64_t allocations = 0;
    std::vector<std::int64_t> completeAfter;
};

Expected model(const Script& script) {
    Expected expected;
    if (script.unavailable) return expected;
    constexpr std::size_t Offset = PathOffset;
    constexpr DWORD Smallest = Offset + sizeof(WCHAR);
    constexpr DWORD Largest = Offset + 32768 * sizeof(WCHAR);
    DWORD buffer = 0;  // the largest record the scan has made room for
    for (DWORD index = 0;; ++index) {
        expected.enumerated.push_back(index);
        if (script.failsAt && index >= *script.failsAt) break;
        if (index >= script.interfaces.size()) break;
        const FakeInterface& device = script.interfaces[index];
        if (!device.sizeReported) continue;
        const DWORD size = *device.reportedSize;
        if (size < Smallest || size > Largest) continue;
        if (size > buffer) {  // the detail buffer, made or made larger
            ++expected.allocations;
            buffer = size;
        }

        const std::size_t units = device.path.size() + (device.unterminated ? 0 : 1);
        if (device.fetchFails || size < Offset + units * sizeof(WCHAR)) continue;
        ++expected.opened;
        if (device.openFails || device.attributesFail) continue;
        if (device.vendorId != TargetVendorId || !acceptedProduct(device.productId)) continue;
        // The path up to its first zero; unterminated, everything the fetch
        // filled behind it up to the last whole unit of the buffer.
        std::wstring path = device.path.substr(0, device.path.find(L'\0'));
        if (device.unterminated && path.size() == device.path.size()) {
            path.resize((size - Offset) / sizeof(WCHAR), FakeHidPlatform::fillerUnit());
        }
        expected.paths.push_back(path);
        expected.allocations += 2;  // the node and its path
        expected.completeAfter.push_back(expected.allocations);
    }
    return expected;
}

void check(bool holds, const char* what) {
    if (holds) return;
    std::fprintf(stderr, "scan invariant broken: %s\n", what);
    std::abort();
}

void run(const Script& script) {
    const Expected expected = model(script);
    const AllocationCount before = allocations();
    {
        FakeHidPlatform platform(script.interfaces);
        platform.setUnavailable = script.unavailable;
        platform.enumerationFailsAt = script.failsAt;
        bool threw = false;
        std::vector<std::wstring> listed;
        std::uint32_t count = 0;
        std::int64_t made = 0;
        {
            DeviceList list;
            const std::int64_t start = allocations().made;
            failAllocation(script.failing);
            try {
                count = list.scan(platform);
            } catch (const std::bad_alloc&) {
                threw = true;
            }
            failAllocation(0);
            made = allocations().made - start;
            std::string fault;
            listed = pathsOf(list, &fault);
            check(fault.empty(), "the list's shape");
        }
        check(platform.violations.empty(), "every argument as Windows requires");
        check(platform.allReleased(), "every handle closed and the set destroyed");
        check(platform.handlesOpened == platform.handlesClosed, "as many closes as opens");
        check(platform.setsDestroyed == (script.unavailable ? 0 : 1), "the set destroyed once");

        const bool fails = script.failing > 0 && script.failing <= expected.allocations;
        check(threw == fails, "out of memory exactly when an allocation of the scan failed");
        if (!threw) {
            check(listed == expected.paths, "the list is the interfaces that passed, in order");
            check(count == expected.paths.size(), "the count is the number listed");
            check(platform.enumeratedIndexes == expected.enumerated, "member indexes 0, 1, 2, ...");
            check(platform.openedInterfaces.size() == static_cast<std::size_t>(expected.opened),
                  "each fetched interface opened once");
            check(made == expected.allocations,
                  "a detail buffer only when a record needs more room, two per accepted one");
        } else {
            const auto complete = std::count_if(
                expected.completeAfter.begin(), expected.completeAfter.end(),
                [&](std::int64_t after) { return after < script.failing; });
            check(listed.size() == static_cast<std::size_t>(complete) &&
                      std::equal(listed.begin(), listed.end(), expected.paths.begin()),
                  "out of memory keeps the nodes appended before it, in order");
        }
    }
    check(allocations().live == before.live, "nothing leaked");
}

}  // namespace
}  // namespace hidtally::testing

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    hidtally::testing::Input in(data, size);
    hidtally::testing::run(hidtally::testing::read(in));
    return 0;
}
