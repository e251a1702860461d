// The USB-IO2 interfaces present now, found in one pass over the HID class.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

namespace hidtally {

class HidPlatform;

// The platform of the system the program runs on; each system's build links
// the one backend that defines it.
HidPlatform& systemHidPlatform();

inline constexpr std::uint16_t TargetVendorId = 0x1352;
inline constexpr std::array<std::uint16_t, 2> TargetProductIds = {0x0120, 0x0121};

struct DeviceNode {
    DeviceNode* next = nullptr;
    // The device path exactly as the platform reported it, zero-terminated.
    std::unique_ptr<wchar_t[]> path;
};

// Owns its nodes; each node owns its path. Nodes stand in enumeration order.
class DeviceList {
public:
    DeviceList() = default;
    DeviceList(const DeviceList&) = delete;
    DeviceList& operator=(const DeviceList&) = delete;
    ~DeviceList();

    // Appends every present HID interface with an accepted identity and
    // returns how many this call appended.
    std::uint32_t scan();
    std::uint32_t scan(HidPlatform& platform);

    DeviceNode* head = nullptr;
    DeviceNode* tail = nullptr;

private:
    void append(std::unique_ptr<DeviceNode> node) noexcept;
};

inline std::uint32_t DeviceList::scan() { return scan(systemHidPlatform()); }

}  // namespace hidtally
