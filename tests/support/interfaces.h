// Ready-made interfaces for scripting the fake platform.
#pragma once

#include <cwchar>
#include <string>
#include <vector>

#include "device_list.h"
#include "fake_hid_platform.h"

namespace hidtally::testing {

// Whether the scan accepts PRODUCT, read from its own list.
constexpr bool acceptedProduct(USHORT product) {
    for (const auto id : TargetProductIds) {
        if (id == product) return true;
    }
    return false;
}

// The nearest products the list does not hold, below its smallest and
// above its largest: near misses that stay refused whatever the list holds.
constexpr USHORT productBelowTheList() {
    USHORT product = TargetProductIds[0];
    for (const auto id : TargetProductIds) product = id < product ? id : product;
    while (acceptedProduct(product)) --product;
    return product;
}
constexpr USHORT productAboveTheList() {
    USHORT product = TargetProductIds[0];
    for (const auto id : TargetProductIds) product = id > product ? id : product;
    while (acceptedProduct(product)) ++product;
    return product;
}

// A device path in the form Windows gives HID interfaces, distinct per number.
inline std::wstring hidPath(int number, USHORT vendorId = 0x1352, USHORT productId = 0x0120) {
    wchar_t ids[32];
    std::swprintf(ids, sizeof ids / sizeof ids[0], L"vid_%04x&pid_%04x", vendorId, productId);
    return L"\\\\?\\hid#" + std::wstring(ids) + L"#7&2a5e6b0c&0&" + std::to_wstring(1000 + number) +
           L"#{4d1e55b2-f16f-11cf-88cb-001111000030}";
}

inline FakeInterface accepted(int number, USHORT productId = 0x0120) {
    FakeInterface device;
    device.path = hidPath(number, 0x1352, productId);
    device.productId = productId;
    return device;
}

inline FakeInterface foreign(int number, USHORT vendorId = 0x045E, USHORT productId = 0x0120) {
    FakeInterface device;
    device.path = hidPath(number, vendorId, productId);
    device.vendorId = vendorId;
    device.productId = productId;
    return device;
}

// The paths of the list, walked from head; also checks the list's shape:
// head and tail null together, and next from head ending at tail.
inline std::vector<std::wstring> pathsOf(const DeviceList& list, std::string* fault = nullptr) {
    std::vector<std::wstring> paths;
    const DeviceNode* last = nullptr;
    for (const DeviceNode* node = list.head; node != nullptr; node = node->next) {
        paths.emplace_back(node->path ? node->path.get() : L"<null path>");
        last = node;
    }
    if (fault != nullptr) {
        if ((list.head == nullptr) != (list.tail == nullptr)) *fault = "head and tail disagree";
        else if (last != list.tail) *fault = "walking from head does not end at tail";
    }
    return paths;
}

}  // namespace hidtally::testing
