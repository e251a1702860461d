#include "device_list.h"

#include <algorithm>
#include <cstddef>

#include "hid_platform.h"

namespace hidtally {
namespace {

// What goes into the detail record's cbSize: the fixed part as the target
// lays it out (8 on x86-64, 6 on 32-bit x86), whatever the buffer's size.
constexpr DWORD DetailFixedSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W);

constexpr std::size_t PathOffset = offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_W, DevicePath);

// A required size below this cannot hold cbSize and a terminated path: the
// size query failed without an answer, or the answer is nonsense. Either way
// the interface is skipped like any other failure on its path.
constexpr DWORD DetailMinimumSize = PathOffset + sizeof(WCHAR);

// The longest path CreateFileW opens is 32767 code units. A larger record is
// no interface's that could be opened, so it is skipped before anything is
// allocated for it: that keeps a bogus answer from claiming gigabytes, and
// the record's size plus the scan's own terminator from wrapping on 32-bit x86.
constexpr DWORD LongestPathUnits = 32767;
constexpr DWORD DetailMaximumSize = PathOffset + (LongestPathUnits + 1) * sizeof(WCHAR);

// Owns one object that the platform handed out (the device information set,
// a device handle) and gives it back through `Release` however its scope is
// left. Both kinds report failure as INVALID_HANDLE_VALUE, which owns nothing.
template <typename Object, BOOL (HidPlatform::*Release)(Object)>
class PlatformObject {
public:
    PlatformObject(HidPlatform& platform, Object object) : platform_(platform), object_(object) {}
    PlatformObject(const PlatformObject&) = delete;
    PlatformObject& operator=(const PlatformObject&) = delete;
    ~PlatformObject() {
        if (valid()) (platform_.*Release)(object_);
    }

    bool valid() const { return object_ != INVALID_HANDLE_VALUE; }
    Object get() const { return object_; }

private:
    HidPlatform& platform_;
    Object object_;
};

using DeviceInfoSet = PlatformObject<HDEVINFO, &HidPlatform::destroyDeviceInfoList>;
using DeviceHandle = PlatformObject<HANDLE, &HidPlatform::closeHandle>;

// The detail record of the interface being examined. One buffer serves the
// whole scan: made for the first interface and made anew only when a later
// one needs more, so that a long scan does not churn the heap with a buffer
// per interface between the nodes and paths it keeps. One code unit more is
// allocated behind the record, out of the platform's reach, so that the path
// can always be ended inside the allocation even when the platform leaves it
// unterminated.
class DetailRecord {
public:
    // Readies the buffer for a record of `size` bytes: cleared, so that
    // nothing of an earlier interface can be read as part of this one, and
    // with cbSize set.
    void prepare(DWORD size) {
        const std::size_t bytes = std::size_t{size} + sizeof(WCHAR);
        if (size > capacity_) {
            bytes_ = std::make_unique<std::byte[]>(bytes);
            capacity_ = size;
        } else {
            std::fill_n(bytes_.get(), bytes, std::byte{0});
        }
        size_ = size;
        record()->cbSize = DetailFixedSize;
    }

    SP_DEVICE_INTERFACE_DETAIL_DATA_W* record() {
        return reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_W*>(bytes_.get());
    }
    DWORD size() const { return size_; }

    // After a fetch: the path, terminated within what the platform filled or
    // by the unit behind it. A trailing half unit is not part of any path.
    const WCHAR* terminatedPath() {
        path()[units()] = WCHAR{0};
        return path();
    }

    // A copy of the path that reads no further than the platform filled.
    std::unique_ptr<wchar_t[]> copyPath() {
        const WCHAR* begin = path();
        const auto length =
            static_cast<std::size_t>(std::find(begin, begin + units(), WCHAR{0}) - begin);
        std::unique_ptr<wchar_t[]> copy(new wchar_t[length + 1]);
        std::copy(begin, begin + length, copy.get());
        copy[length] = L'\0';
        return copy;
    }

private:
    WCHAR* path() { return reinterpret_cast<WCHAR*>(bytes_.get() + PathOffset); }
    // Whole code units of the path that the platform may fill.
    std::size_t units() const { return (size_ - PathOffset) / sizeof(WCHAR); }

    std::unique_ptr<std::byte[]> bytes_;
    DWORD capacity_ = 0;
    DWORD size_ = 0;
};

bool isAccepted(const HIDD_ATTRIBUTES& attributes) {
    if (attributes.VendorID != TargetVendorId) return false;
    return std::find(TargetProductIds.begin(), TargetProductIds.end(), attributes.ProductID) !=
           TargetProductIds.end();
}

// Examines the enumerated interface and returns its node when it has an
// accepted identity, or null when it is to be skipped. The handle is
// released on every way out.
std::unique_ptr<DeviceNode> examine(HidPlatform& platform, HDEVINFO set,
                                    SP_DEVICE_INTERFACE_DATA& interfaceData, DetailRecord& detail) {
    DWORD requiredSize = 0;
    platform.getDeviceInterfaceDetail(set, &interfaceData, nullptr, 0, &requiredSize, nullptr);
    if (requiredSize < DetailMinimumSize || requiredSize > DetailMaximumSize) return nullptr;

    detail.prepare(requiredSize);
    requiredSize = 0;
    if (!platform.getDeviceInterfaceDetail(set, &interfaceData, detail.record(), detail.size(),
                                           &requiredSize, nullptr)) {
        return nullptr;
    }

    DeviceHandle device(platform,
                        platform.createFile(detail.terminatedPath(),
                                            GENERIC_READ | GENERIC_WRITE,
                                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                            OPEN_EXISTING, 0, nullptr));
    if (!device.valid()) return nullptr;

    HIDD_ATTRIBUTES attributes{};
    attributes.Size = sizeof attributes;
    if (!platform.getAttributes(device.get(), &attributes)) return nullptr;
    if (!isAccepted(attributes)) return nullptr;

    auto node = std::make_unique<DeviceNode>();
    node->path = detail.copyPath();
    return node;
}

}  // namespace

DeviceList::~DeviceList() {
    DeviceNode* node = head;
    while (node != nullptr) {
        DeviceNode* next = node->next;
        delete node;
        node = next;
    }
}

void DeviceList::append(std::unique_ptr<DeviceNode> node) noexcept {
    DeviceNode* added = node.release();
    if (tail == nullptr) {
        head = added;
    } else {
        tail->next = added;
    }
    tail = added;
}

std::uint32_t DeviceList::scan(HidPlatform& platform) {
    GUID hidGuid{};
    platform.getHidGuid(&hidGuid);

    DeviceInfoSet set(platform, platform.getClassDevs(&hidGuid, nullptr, nullptr,
                                                      DIGCF_PRESENT | DIGCF_DEVICEINTERFACE));
    if (!set.valid()) return 0;

    DetailRecord detail;
    std::uint32_t count = 0;
    for (DWORD memberIndex = 0;; ++memberIndex) {
        SP_DEVICE_INTERFACE_DATA interfaceData{};
        interfaceData.cbSize = sizeof interfaceData;
        // The end of the enumeration and an error end the walk alike.
        if (!platform.enumDeviceInterfaces(set.get(), nullptr, &hidGuid, memberIndex,
                                           &interfaceData)) {
            break;
        }
        if (auto node = examine(platform, set.get(), interfaceData, detail)) {
            append(std::move(node));
            ++count;
        }
    }
    return count;
}

}  // namespace hidtally
