/*
 * Answers the device enumeration, file and HID calls of a scan from a list of described
 * interfaces, and reports through violation() each call that breaks the expected protocol. A run
 * takes one set, then for each member index enumerates the record, queries the size, fetches the
 * path, opens it, reads the ids and closes the handle, and destroys the set last. The state shared
 * by the methods says how far the run has come: nextIndex_ and current_ for the enumeration,
 * reportedSize_, fetched_ and deliveredLength_ for the path, liveHandles_ and setLive_ for what is
 * still held. Many wrong arguments are reported and the call still answered, so one run can show
 * several faults.
 */
#include "fake_hid_platform.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <cwchar>

namespace hidtally::testing {
namespace {

// An arbitrary value that is only compared, never dereferenced; it differs from both null and
// INVALID_HANDLE_VALUE.
const HDEVINFO FakeSet = reinterpret_cast<HDEVINFO>(std::uintptr_t{0x5E70});

// The handle for slot n of handles_, which handleOf turns back into the slot: slot 2 is 0x10000 +
// 0x20 = 0x10020.
HANDLE handleNumber(std::size_t n) {
    return reinterpret_cast<HANDLE>(std::uintptr_t{0x10000} + 0x10 * n);
}

// Where the path begins, which is not the structure's fixed size: that size also counts the first
// path unit and any padding.
constexpr std::size_t PathOffset = offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_W, DevicePath);

bool sameGuid(const GUID* a, const GUID& b) {
    return a != nullptr && std::memcmp(a, &b, sizeof b) == 0;
}

std::string hex(std::uint64_t value) {
    char text[32];
    std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(value));
    return text;
}

// The bytes the fetch must be given to deliver this interface's path.
DWORD neededSize(const FakeInterface& device) {
    // With two-byte units and the path at offset 4, a path of 10 units needs 4 + 11 * 2 = 26
    // bytes, or 24 without its terminator.
    const std::size_t units = device.path.size() + (device.unterminated ? 0 : 1);
    return static_cast<DWORD>(PathOffset + units * sizeof(WCHAR));
}

}  // namespace

// The HID interface class GUID, {4D1E55B2-F16F-11CF-88CB-001111000030}.
const GUID HidGuid = {0x4D1E55B2, 0xF16F, 0x11CF, {0x88, 0xCB, 0x00, 0x11, 0x11, 0x00, 0x00, 0x30}};

// The sizes the callers must put into the cbSize and Size fields. For Windows they are written out
// as numbers, so the checks hold callers to the binary layout and not to whatever the headers in
// use yield.
TargetLayout targetLayout() {
#if defined(_WIN64)
    return {32, 8, 12};
#elif defined(_WIN32)
    return {28, 6, 12};
#else
    // Not a Windows target: the portable records stand in, at their own sizes.
    return {sizeof(SP_DEVICE_INTERFACE_DATA), sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W),
            sizeof(HIDD_ATTRIBUTES)};
#endif
}

FakeHidPlatform::FakeHidPlatform(std::vector<FakeInterface> interfaces)
    : interfaces_(std::move(interfaces)) {
    // The room is counted from the member, since the parameter has been moved from. A full scan of
    // 3 interfaces records 4 indexes, the last one for the call that finds the end, so the 14
    // places reserved here take it without an allocation in the middle of the scan.
    const std::size_t room = 2 * interfaces_.size() + 8;
    violations.reserve(16);
    enumeratedIndexes.reserve(room);
    openedInterfaces.reserve(room);
    handles_.reserve(room);
}

// Gives null for a value that handleNumber cannot have made or whose slot does not exist yet. A
// closed handle still finds its slot, so callers must check open as well.
FakeHidPlatform::Handle* FakeHidPlatform::handleOf(HANDLE handle) {
    const auto value = reinterpret_cast<std::uintptr_t>(handle);
    // The lower bound comes first because the unsigned subtraction would wrap round below it.
    if (value < 0x10000 || (value - 0x10000) % 0x10 != 0) return nullptr;
    const std::size_t n = (value - 0x10000) / 0x10;
    return n < handles_.size() ? &handles_[n] : nullptr;
}

// Filled byte by byte with the value the fetch writes behind a path, so the comparison in
// createFile holds for any width of WCHAR.
WCHAR FakeHidPlatform::fillerUnit() {
    WCHAR unit;
    std::memset(&unit, 0xA5, sizeof unit);
    return unit;
}

DWORD FakeHidPlatform::exactSize(const std::wstring& path) {
    FakeInterface device;
    device.path = path;
    return neededSize(device);
}

void FakeHidPlatform::getHidGuid(GUID* hidGuid) {
    if (hidGuid == nullptr) return violation("HidD_GetHidGuid: no output");
    *hidGuid = HidGuid;
}

HDEVINFO FakeHidPlatform::getClassDevs(const GUID* classGuid, PCWSTR enumerator, HWND parent,
                                       DWORD flags) {
    if (!sameGuid(classGuid, HidGuid)) violation("SetupDiGetClassDevsW: class is not the HID GUID");
    if (enumerator != nullptr) violation("SetupDiGetClassDevsW: an enumerator was given");
    if (parent != nullptr) violation("SetupDiGetClassDevsW: a parent window was given");
    if (flags != 0x12) violation("SetupDiGetClassDevsW: flags " + hex(flags) + ", not 0x12");
    // Arguments are checked even when the set is refused, but no state changes: no set is live,
    // none is counted, and there is none to destroy.
    if (setUnavailable) return INVALID_HANDLE_VALUE;
    if (setLive_) violation("SetupDiGetClassDevsW: a second set while one is live");
    setLive_ = true;
    ++setsMade;
    nextIndex_ = 0;
    current_.reset();
    reportedSize_.reset();
    return FakeSet;
}

// The value alone is not enough, since each set has the same one: setLive_ is what refuses a set
// after its destruction.
bool FakeHidPlatform::checkSet(HDEVINFO set, const char* call) {
    if (set == FakeSet && setLive_) return true;
    violation(std::string(call) + ": not the live device information set");
    return false;
}

BOOL FakeHidPlatform::enumDeviceInterfaces(HDEVINFO deviceInfoSet, PSP_DEVINFO_DATA deviceInfo,
                                           const GUID* interfaceClassGuid, DWORD memberIndex,
                                           PSP_DEVICE_INTERFACE_DATA interfaceData) {
    const char* call = "SetupDiEnumDeviceInterfaces";
    if (!checkSet(deviceInfoSet, call)) return FALSE;
    if (deviceInfo != nullptr) violation("SetupDiEnumDeviceInterfaces: a device record was given");
    if (!sameGuid(interfaceClassGuid, HidGuid)) {
        violation("SetupDiEnumDeviceInterfaces: class is not the HID GUID");
    }
    // The handle of one interface must be closed before the next is asked for, the call that meets
    // the end included.
    if (liveHandles_ != 0) violation("SetupDiEnumDeviceInterfaces: a handle is still open");
    // Indexes must rise by one from 0. After a jump the count goes on from the index given, so
    // asking for 2 after 0 is reported once and 3 is then expected.
    if (memberIndex != nextIndex_) {
        violation("SetupDiEnumDeviceInterfaces: member index " + std::to_string(memberIndex) +
                  ", expected " + std::to_string(nextIndex_));
    }
    if (interfaceData == nullptr) {
        violation("SetupDiEnumDeviceInterfaces: no interface record");
        return FALSE;
    }
    if (interfaceData->cbSize != targetLayout().interfaceDataSize) {
        violation("SetupDiEnumDeviceInterfaces: cbSize " + std::to_string(interfaceData->cbSize));
    }
    enumeratedIndexes.push_back(memberIndex);
    nextIndex_ = memberIndex + 1;
    // Cleared before the call can fail, so that after a failed enumeration no earlier record or
    // size passes as current.
    current_.reset();
    reportedSize_.reset();
    // A value of 2 lets indexes 0 and 1 succeed and fails from 2 on, even where more interfaces
    // are listed.
    if (enumerationFailsAt && memberIndex >= *enumerationFailsAt) return FALSE;
    if (memberIndex >= interfaces_.size()) return FALSE;

    interfaceData->InterfaceClassGuid = HidGuid;
    interfaceData->Flags = 1;  // SPINT_ACTIVE
    // Marks the record with its index plus one, which interfaceOf checks; a zeroed record
    // therefore cannot pass for interface 0.
    interfaceData->Reserved = ULONG_PTR{memberIndex} + 1;
    current_ = memberIndex;
    return TRUE;
}

const FakeInterface* FakeHidPlatform::interfaceOf(const SP_DEVICE_INTERFACE_DATA* interfaceData,
                                                  const char* call) {
    if (interfaceData == nullptr || !current_ ||
        interfaceData->Reserved != ULONG_PTR{*current_} + 1 ||
        interfaceData->cbSize != targetLayout().interfaceDataSize) {
        violation(std::string(call) + ": not the record of the interface just enumerated");
        return nullptr;
    }
    return &interfaces_[*current_];
}

// Serves two calls told apart by the buffer: without one it is the size query, which returns FALSE
// even when it delivers a size, and with one it is the fetch, which must follow a query for the
// same record.
BOOL FakeHidPlatform::getDeviceInterfaceDetail(HDEVINFO deviceInfoSet,
                                               PSP_DEVICE_INTERFACE_DATA interfaceData,
                                               PSP_DEVICE_INTERFACE_DETAIL_DATA_W detail,
                                               DWORD detailSize, PDWORD requiredSize,
                                               PSP_DEVINFO_DATA deviceInfo) {
    const char* call = "SetupDiGetDeviceInterfaceDetailW";
    if (!checkSet(deviceInfoSet, call)) return FALSE;
    if (deviceInfo != nullptr) violation("SetupDiGetDeviceInterfaceDetailW: a device record was given");
    const FakeInterface* device = interfaceOf(interfaceData, call);
    if (device == nullptr) return FALSE;

    if (detail == nullptr) {
        if (detailSize != 0) violation("size query: buffer size " + std::to_string(detailSize));
        if (requiredSize == nullptr) {
            violation("size query: no output for the required size");
            return FALSE;
        }
        reportedSize_.reset();
        // Without a reported size the caller's output stays untouched and reportedSize_ stays
        // empty, so a fetch that follows anyway is reported.
        if (device->sizeReported) {
            *requiredSize = device->reportedSize.value_or(neededSize(*device));
            reportedSize_ = *requiredSize;
        }
        return FALSE;  // no buffer: the real call fails with ERROR_INSUFFICIENT_BUFFER
    }

    if (!reportedSize_ || detailSize != *reportedSize_) {
        violation("fetch: buffer size " + std::to_string(detailSize) +
                  " is not the size the query reported");
    }
    // Must come before cbSize is read, which would otherwise reach past the end of the buffer.
    if (detailSize < sizeof(DWORD)) {
        violation("fetch: buffer too small for cbSize");
        return FALSE;
    }
    if (detail->cbSize != targetLayout().detailFixedSize) {
        violation("fetch: cbSize " + std::to_string(detail->cbSize) + ", expected " +
                  std::to_string(targetLayout().detailFixedSize));
    }
    if (requiredSize == nullptr) {
        violation("fetch: no output for the required size");
    } else if (*requiredSize != 0) {
        // A fetch that fails by fetchFails leaves this output alone, so a size left over from the
        // query could be taken for an answer of the fetch.
        violation("fetch: required-size output not reset to 0 (" + std::to_string(*requiredSize) +
                  ")");
    }
    if (device->fetchFails) return FALSE;
    const DWORD needed = neededSize(*device);
    // Reached when the query was set to report too little: for a path needing 26 bytes and a
    // reported 24, the fetch writes no path and gives back 26.
    if (detailSize < needed) {
        if (requiredSize != nullptr) *requiredSize = needed;
        return FALSE;  // ERROR_INSUFFICIENT_BUFFER
    }

    auto* bytes = reinterpret_cast<unsigned char*>(detail);
    if (!device->writesOnlyThePath) {
        // Starts behind cbSize. The size check above keeps detailSize - PathOffset from wrapping.
        std::memset(bytes + PathOffset, 0xA5, detailSize - PathOffset);  // what lies past the path
    }
    std::memcpy(bytes + PathOffset, device->path.data(), device->path.size() * sizeof(WCHAR));
    if (!device->unterminated && !device->writesOnlyThePath) {
        const WCHAR terminator = 0;
        std::memcpy(bytes + PathOffset + device->path.size() * sizeof(WCHAR), &terminator,
                    sizeof terminator);
    }
    if (requiredSize != nullptr) *requiredSize = needed;
    fetched_ = *current_;
    // What a reader finds: the path up to its first zero; with no terminator
    // written, the filler behind it too, to the last whole unit of the buffer.
    const std::size_t zero = device->path.find(L'\0');
    // Writing only the path, the fetch leaves its end to the zeros that a
    // readied buffer holds behind it.
    if (zero != std::wstring::npos) {
        // A zero inside the path ends it for a reader: five units with a zero as the third deliver
        // 2.
        deliveredLength_ = zero;
    } else if (!device->unterminated || device->writesOnlyThePath) {
        deliveredLength_ = device->path.size();
    } else {
        // With two-byte units and the path at offset 4, a 30-byte buffer holds 13 units: for a
        // path of 10, the reader finds those and 3 of filler.
        deliveredLength_ = (detailSize - PathOffset) / sizeof(WCHAR);
    }
    return TRUE;
}

HANDLE FakeHidPlatform::createFile(LPCWSTR path, DWORD access, DWORD shareMode,
                                   LPSECURITY_ATTRIBUTES security, DWORD creation,
                                   DWORD flagsAndAttributes, HANDLE templateFile) {
    // The path must belong to the interface enumerated last: one fetched for interface 0 is
    // refused once 1 is enumerated.
    if (path == nullptr || !fetched_ || fetched_ != current_) {
        violation("CreateFileW: no path of a fetched interface");
        return INVALID_HANDLE_VALUE;
    }
    const FakeInterface& device = interfaces_[*fetched_];
    // Noted before the open can fail, so refused opens are listed too, while handlesOpened counts
    // only those that succeed.
    openedInterfaces.push_back(*fetched_);
    // The path as delivered, which the scan must have terminated itself where
    // the fetch wrote no terminator.
    const std::size_t own = std::min(deliveredLength_, device.path.size());
    // The length is compared first, so the checks after it read no further than the string's end.
    if (std::wcslen(path) != deliveredLength_ || device.path.compare(0, own, path, own) != 0 ||
        !std::all_of(path + own, path + deliveredLength_,
                     [](WCHAR unit) { return unit == fillerUnit(); })) {
        violation("CreateFileW: not the fetched device path");
    }
    if (access != (0x80000000u | 0x40000000u)) {
        violation("CreateFileW: access " + hex(access) + ", not GENERIC_READ | GENERIC_WRITE");
    }
    if (shareMode != 0x3) violation("CreateFileW: sharing " + hex(shareMode) + ", not read and write");
    if (security != nullptr) violation("CreateFileW: security attributes were given");
    if (creation != 3) violation("CreateFileW: creation " + std::to_string(creation) + ", not OPEN_EXISTING");
    if (flagsAndAttributes != 0) violation("CreateFileW: flags " + hex(flagsAndAttributes) + ", not 0");
    if (templateFile != nullptr) violation("CreateFileW: a template was given");
    if (liveHandles_ != 0) violation("CreateFileW: another handle is still open");
    if (device.openFails) return INVALID_HANDLE_VALUE;

    // Numbered before the slot is added, so the number matches the index the slot gets.
    HANDLE handle = handleNumber(handles_.size());
    handles_.push_back({*fetched_, true});
    ++liveHandles_;
    ++handlesOpened;
    return handle;
}

BOOLEAN FakeHidPlatform::getAttributes(HANDLE device, PHIDD_ATTRIBUTES attributes) {
    const Handle* slot = handleOf(device);
    if (slot == nullptr || !slot->open) {
        violation("HidD_GetAttributes: not an open handle");
        return FALSE;
    }
    if (attributes == nullptr) {
        violation("HidD_GetAttributes: no output");
        return FALSE;
    }
    if (attributes->Size != targetLayout().attributesSize) {
        violation("HidD_GetAttributes: Size " + std::to_string(attributes->Size));
    }
    const FakeInterface& answered = interfaces_[slot->interface];
    // A failed read may still have written the ids: the output is filled
    // before the failure is reported, so that only the status can refuse it.
    attributes->VendorID = answered.vendorId;
    attributes->ProductID = answered.productId;
    attributes->VersionNumber = answered.versionNumber;
    // The ids are filled in either way; only this status tells a failed read from a good one.
    return answered.attributesFail ? FALSE : TRUE;
}

BOOL FakeHidPlatform::closeHandle(HANDLE handle) {
    Handle* slot = handleOf(handle);
    if (slot == nullptr || !slot->open) {
        violation("CloseHandle: not an open handle");
        return FALSE;
    }
    // The slot is kept and its number not given out again, so a second close of the same handle is
    // caught.
    slot->open = false;
    --liveHandles_;
    ++handlesClosed;
    return TRUE;
}

BOOL FakeHidPlatform::destroyDeviceInfoList(HDEVINFO deviceInfoSet) {
    if (!checkSet(deviceInfoSet, "SetupDiDestroyDeviceInfoList")) return FALSE;
    // Reported, but the set is destroyed all the same, so the counts of sets made and destroyed
    // still match.
    if (liveHandles_ != 0) violation("SetupDiDestroyDeviceInfoList: a handle is still open");
    setLive_ = false;
    ++setsDestroyed;
    return TRUE;
}

}  // namespace hidtally::testing
