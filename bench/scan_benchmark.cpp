// The scan's cost and heap allocations per interface, over a platform that
// answers every call at once, with none or all of the interfaces accepted:
// the scan alone (`Scan`) and a whole run of a list (`ScanAndRelease`).
//
//   cmake --build --preset host --target hidtally_scan_benchmark
//   build/host/bench/hidtally_scan_benchmark
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cwchar>
#include <memory>

#include "allocation_counter.h"
#include "device_list.h"
#include "hid_platform.h"

namespace hidtally {
namespace {

constexpr std::size_t PathOffset = offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_W, DevicePath);

// n interfaces with paths of the length Windows gives HID interfaces, each
// path distinct by its member index. Nothing is checked, nothing allocated.
class ImmediatePlatform : public HidPlatform {
public:
    ImmediatePlatform(DWORD interfaces, bool accepted) : interfaces_(interfaces), accepted_(accepted) {
        std::swprintf(path_, PathUnits + 1,
                      L"\\\\?\\hid#vid_1352&pid_0120#7&2a5e6b0c&0&%010u#{4d1e55b2-f16f-11cf-88cb-001111000030}",
                      0u);
        digits_ = std::wcschr(path_, L'&') + 12;
    }

    void getHidGuid(GUID* hidGuid) override { *hidGuid = GUID{0x4D1E55B2, 0xF16F, 0x11CF, {}}; }
    HDEVINFO getClassDevs(const GUID*, PCWSTR, HWND, DWORD) override { return this; }
    BOOL enumDeviceInterfaces(HDEVINFO, PSP_DEVINFO_DATA, const GUID*, DWORD memberIndex,
                              PSP_DEVICE_INTERFACE_DATA interfaceData) override {
        if (memberIndex >= interfaces_) return FALSE;
        interfaceData->Reserved = memberIndex;
        return TRUE;
    }
    BOOL getDeviceInterfaceDetail(HDEVINFO, PSP_DEVICE_INTERFACE_DATA interfaceData,
                                  PSP_DEVICE_INTERFACE_DETAIL_DATA_W detail, DWORD,
                                  PDWORD requiredSize, PSP_DEVINFO_DATA) override {
        *requiredSize = static_cast<DWORD>(PathOffset + (PathUnits + 1) * sizeof(WCHAR));
        if (detail == nullptr) return FALSE;
        // The member index in the path's last ten digits.
        auto index = static_cast<std::uint32_t>(interfaceData->Reserved);
        for (int i = 9; i >= 0; --i, index /= 10) digits_[i] = static_cast<WCHAR>(L'0' + index % 10);
        std::copy(path_, path_ + PathUnits + 1, detail->DevicePath);
        return TRUE;
    }
    HANDLE createFile(LPCWSTR, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD, DWORD, HANDLE) override {
        return this;
    }
    BOOLEAN getAttributes(HANDLE, PHIDD_ATTRIBUTES attributes) override {
        attributes->VendorID = accepted_ ? 0x1352 : 0x045E;
        attributes->ProductID = 0x0120;
        return TRUE;
    }
    BOOL closeHandle(HANDLE) override { return TRUE; }
    BOOL destroyDeviceInfoList(HDEVINFO) override { return TRUE; }

private:
    static constexpr std::size_t PathUnits = 83;
    DWORD interfaces_;
    bool accepted_;
    WCHAR path_[PathUnits + 1];
    WCHAR* digits_;
};

// Heap allocations per interface of one scan over a fresh list.
double allocationsPerInterface(ImmediatePlatform& platform, DWORD interfaces, bool accepted,
                               benchmark::State& state) {
    const std::int64_t before = testing::allocations().made;
    {
        DeviceList list;
        if (list.scan(platform) != (accepted ? interfaces : 0)) state.SkipWithError("wrong count");
    }
    return static_cast<double>(testing::allocations().made - before) / interfaces;
}

void setCounters(benchmark::State& state, double allocations, std::int64_t interfacesPerIteration) {
    state.counters["time_per_interface"] = benchmark::Counter(
        static_cast<double>(interfacesPerIteration),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["allocations_per_interface"] = allocations;
}

// A whole run of a list per iteration: the scan and the release of what it
// found. With a million accepted interfaces the release walks 350 MB of nodes
// and paths far beyond the caches, and the allocator hands that memory back
// to the system, to fault it in afresh in the next scan; neither is the
// scan's own work, which `Scan` measures.
void ScanAndRelease(benchmark::State& state) {
    const auto interfaces = static_cast<DWORD>(state.range(0));
    const bool accepted = state.range(1) != 0;
    ImmediatePlatform platform(interfaces, accepted);
    const double allocations = allocationsPerInterface(platform, interfaces, accepted, state);
    for (auto _ : state) {
        DeviceList list;
        benchmark::DoNotOptimize(list.scan(platform));
        benchmark::ClobberMemory();
    }
    setCounters(state, allocations, interfaces);
}

// The scan alone, at an equal footprint: each iteration scans a million
// interfaces in all (10^4 scans of 10^2, 10^2 of 10^4, or one of 10^6) into
// lists released outside the timing, so that every size meets the same heap.
// Per-interface time then compares the scan's own work, which must not grow
// with the number of interfaces.
void Scan(benchmark::State& state) {
    constexpr std::int64_t Footprint = 1'000'000;
    const auto interfaces = static_cast<DWORD>(state.range(0));
    const bool accepted = state.range(1) != 0;
    ImmediatePlatform platform(interfaces, accepted);
    const double allocations = allocationsPerInterface(platform, interfaces, accepted, state);
    const auto scans = static_cast<std::size_t>(Footprint / interfaces);
    const auto scanAll = [&] {
        std::unique_ptr<DeviceList[]> lists(new DeviceList[scans]);
        for (std::size_t i = 0; i < scans; ++i) benchmark::DoNotOptimize(lists[i].scan(platform));
        benchmark::ClobberMemory();
        return lists;
    };
    // The first pass takes its memory fresh from the system; the measured
    // ones reuse what it gave back, at every size alike.
    scanAll().reset();
    for (auto _ : state) {
        auto lists = scanAll();
        state.PauseTiming();
        lists.reset();
        state.ResumeTiming();
    }
    setCounters(state, allocations, Footprint);
}

BENCHMARK(Scan)
    ->ArgNames({"interfaces", "accepted"})
    ->ArgsProduct({{100, 10'000, 1'000'000}, {0, 1}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(ScanAndRelease)
    ->ArgNames({"interfaces", "accepted"})
    ->ArgsProduct({{100, 10'000, 1'000'000}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace hidtally

BENCHMARK_MAIN();
