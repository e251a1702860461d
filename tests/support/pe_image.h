// Reads what the tests check of a built Windows program: its machine type,
// subsystem, the Windows it asks for and image flags, imported and delay-loaded DLLs, embedded
// application manifest and version information.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace hidtally::testing {

// One DLL that the image imports, and the functions it takes from it (a
// function imported by ordinal stands as its number).
struct Import {
    std::string dll;
    std::vector<std::string> functions;
};

// The version resource (RT_VERSION, id 1): the fixed part's numbers, the
// strings of its first string table with that table's key, and the language
// and code page pairs of its Translation entry.
struct VersionInfo {
    std::array<std::uint16_t, 4> fileVersion{};
    std::array<std::uint16_t, 4> productVersion{};
    std::uint32_t fileFlagsMask = 0, fileFlags = 0, fileOs = 0, fileType = 0, fileSubtype = 0;
    std::string stringTableKey;                  // such as "040904B0"
    std::map<std::string, std::string> strings;  // key to value, narrowed from UTF-16
    std::vector<std::uint32_t> translations;     // language << 16 | code page
};

struct PeImage {
    std::uint16_t machine = 0;    // IMAGE_FILE_MACHINE_AMD64 0x8664, _I386 0x014C
    std::uint16_t subsystem = 0;  // IMAGE_SUBSYSTEM_WINDOWS_CUI 3
    std::uint16_t dllCharacteristics = 0;  // IMAGE_DLLCHARACTERISTICS_* flags
    std::uint16_t osVersion[2] = {};         // MajorOperatingSystemVersion, Minor...
    std::uint16_t subsystemVersion[2] = {};  // MajorSubsystemVersion, Minor...
    std::vector<Import> imports;             // loaded with the image, as its import table names them
    std::vector<Import> delayLoads;          // loaded on first use
    std::optional<std::string> manifest;      // RT_MANIFEST resource id 1
    std::optional<VersionInfo> version;       // RT_VERSION resource id 1
};

// The image in the file, or the reason it could not be read.
struct PeReading {
    PeImage image;
    std::string error;
};

PeReading readPeImage(const std::string& file);

}  // namespace hidtally::testing
