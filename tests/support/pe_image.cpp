/*
 * Reads a Windows executable from disk and extracts its header fields, imports, delay loads,
 * manifest and version information. Reader holds the bytes and checks each read against their end;
 * Image parses the headers on top of it and turns relative virtual addresses (RVAs) into file
 * offsets. The table readers follow addresses through Image and fetch through Reader, and
 * versionInfo then takes apart the bytes that resource returns. Malformed input surfaces as an
 * exception from whichever step meets it, and readPeImage turns that into the error text of its
 * result.
 */
#include "pe_image.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace hidtally::testing {
namespace {

// Values are copied out with memcpy because file offsets need not be aligned for T. The bytes are
// taken in the host's order, so the little-endian format calls for a little-endian host.
class Reader {
public:
    explicit Reader(std::vector<unsigned char> bytes) : bytes_(std::move(bytes)) {}

    template <typename T>
    T at(std::size_t offset) const {
        // The offset is tested first so that the subtraction cannot wrap. In a file of 100 bytes,
        // a 4-byte read at 98 finds 2 bytes left and throws.
        if (offset > bytes_.size() || bytes_.size() - offset < sizeof(T)) {
            throw std::runtime_error("read past the end of the file at " + std::to_string(offset));
        }
        T value;
        std::memcpy(&value, bytes_.data() + offset, sizeof value);
        return value;
    }

    std::string text(std::size_t offset) const {
        std::string value;
        for (; offset < bytes_.size() && bytes_[offset] != 0; ++offset) value += char(bytes_[offset]);
        if (offset >= bytes_.size()) throw std::runtime_error("unterminated name");
        return value;
    }

    std::string bytes(std::size_t offset, std::size_t size) const {
        if (offset > bytes_.size() || bytes_.size() - offset < size) {
            throw std::runtime_error("resource past the end of the file");
        }
        return std::string(bytes_.begin() + long(offset), bytes_.begin() + long(offset + size));
    }

private:
    std::vector<unsigned char> bytes_;
};

// Where a section lies in memory and in the file; the two differ because each has its own
// alignment.
struct Section {
    std::uint32_t virtualAddress, virtualSize, rawOffset, rawSize;
};

class Image {
public:
    explicit Image(const Reader& file) : file_(file) {
        if (file.at<std::uint16_t>(0) != 0x5A4D) throw std::runtime_error("no MZ header");
        // The MZ header keeps the file offset of the PE signature at 0x3C. The 4 signature bytes
        // are followed by the 20-byte COFF header, and that by the optional header.
        const std::uint32_t pe = file.at<std::uint32_t>(0x3C);
        if (file.at<std::uint32_t>(pe) != 0x00004550) throw std::runtime_error("no PE signature");
        const std::size_t coff = pe + 4;
        machine = file.at<std::uint16_t>(coff);
        const std::uint16_t sectionCount = file.at<std::uint16_t>(coff + 2);
        const std::uint16_t optionalSize = file.at<std::uint16_t>(coff + 16);
        const std::size_t optional = coff + 20;
        const std::uint16_t magic = file.at<std::uint16_t>(optional);
        if (magic != 0x10B && magic != 0x20B) throw std::runtime_error("unknown optional header");
        subsystem = file.at<std::uint16_t>(optional + 68);
        dllCharacteristics = file.at<std::uint16_t>(optional + 70);
        // The same offsets in PE32 and PE32+.
        osVersion[0] = file.at<std::uint16_t>(optional + 40);
        osVersion[1] = file.at<std::uint16_t>(optional + 42);
        subsystemVersion[0] = file.at<std::uint16_t>(optional + 48);
        subsystemVersion[1] = file.at<std::uint16_t>(optional + 50);
        wide = magic == 0x20B;
        // PE32+ widens the four stack and heap sizes from 4 to 8 bytes, which moves what follows
        // by 16: the directories from 96 to 112 and their count from 92 to 108.
        const std::size_t directories = optional + (magic == 0x20B ? 112 : 96);
        directoryCount_ = file.at<std::uint32_t>(optional + (magic == 0x20B ? 108 : 92));
        directories_ = directories;
        // The section table begins where the optional header's declared size ends, not at a fixed
        // place. Each entry takes 40 bytes, and the reads are ordered to match the fields of
        // Section, not the file.
        for (std::size_t i = 0, s = optional + optionalSize; i < sectionCount; ++i, s += 40) {
            sections_.push_back({file.at<std::uint32_t>(s + 12), file.at<std::uint32_t>(s + 8),
                                 file.at<std::uint32_t>(s + 20), file.at<std::uint32_t>(s + 16)});
        }
    }

    // The directory's address; zero when the image has none.
    std::uint32_t directory(std::uint32_t index) const {
        // An image may declare fewer directories than the format allows; an entry past the count
        // would be read from bytes that mean something else.
        if (index >= directoryCount_) return 0;
        return file_.at<std::uint32_t>(directories_ + 8 * index);
    }

    // With a section at address 0x2000 and raw offset 0x600, address 0x2010 gives 0x610. The
    // larger of the two sizes counts as the extent, since either can exceed the other.
    std::size_t offsetOf(std::uint32_t rva) const {
        for (const Section& s : sections_) {
            if (rva >= s.virtualAddress && rva - s.virtualAddress < std::max(s.virtualSize, s.rawSize)) {
                return s.rawOffset + (rva - s.virtualAddress);
            }
        }
        throw std::runtime_error("address outside every section");
    }

    // Whether an address lies in the image's sections.
    bool maps(std::uint32_t rva) const {
        return std::any_of(sections_.begin(), sections_.end(), [&](const Section& s) {
            return rva >= s.virtualAddress && rva - s.virtualAddress < std::max(s.virtualSize, s.rawSize);
        });
    }
    const std::vector<Section>& sections() const { return sections_; }

    std::uint16_t machine = 0;
    std::uint16_t subsystem = 0;
    std::uint16_t dllCharacteristics = 0;
    std::uint16_t osVersion[2] = {};
    std::uint16_t subsystemVersion[2] = {};
    bool wide = false;  // PE32+: 64-bit thunks

private:
    // A reference, so the Reader must outlive the Image.
    const Reader& file_;
    std::size_t directories_ = 0;
    std::uint32_t directoryCount_ = 0;
    std::vector<Section> sections_;
};

// The functions of a name (or lookup) table: thunks of the image's width,
// each the RVA of a hint and a name, or an ordinal.
std::vector<std::string> thunkNames(const Reader& file, const Image& image, std::uint32_t table) {
    std::vector<std::string> functions;
    const std::size_t thunk = image.wide ? 8 : 4;
    // A zero thunk ends the table; without one, the walk stops when Reader throws, at the end of
    // the file at the latest.
    for (std::size_t t = image.offsetOf(table);; t += thunk) {
        const std::uint64_t entry = image.wide ? file.at<std::uint64_t>(t) : file.at<std::uint32_t>(t);
        if (entry == 0) break;
        // The top bit of a thunk marks an import by ordinal, held in the low 16 bits: a 32-bit
        // 0x80000011 is reported as "17".
        const std::uint64_t byOrdinal = image.wide ? 1ull << 63 : 1ull << 31;
        if (entry & byOrdinal) {
            functions.push_back(std::to_string(entry & 0xFFFF));
        } else {
            // Skips the 2-byte hint that stands before the name.
            functions.push_back(file.text(image.offsetOf(static_cast<std::uint32_t>(entry)) + 2));
        }
    }
    return functions;
}

// The import table: 20-byte descriptors, the lookup table's RVA at 0 (or,
// where it is zero, the address table's at 16) and the name's at 12.
std::vector<Import> imports(const Reader& file, const Image& image) {
    std::vector<Import> dlls;
    const std::uint32_t rva = image.directory(1);
    if (rva == 0) return dlls;
    for (std::size_t d = image.offsetOf(rva);; d += 20) {
        const std::uint32_t name = file.at<std::uint32_t>(d + 12);
        // A descriptor without a name ends the table.
        if (name == 0) break;
        const std::uint32_t lookup = file.at<std::uint32_t>(d);
        dlls.push_back({file.text(image.offsetOf(name)),
                        thunkNames(file, image, lookup != 0 ? lookup : file.at<std::uint32_t>(d + 16))});
    }
    return dlls;
}

// The delay-load descriptors of the image, wherever they stand. The GNU
// linker does not enter them in the delay-import directory, so each section
// is searched for the descriptor's shape: attributes 1 (addresses are RVAs),
// the RVA of a DLL name, and the RVAs of its address and name tables.
std::vector<Import> delayLoads(const Reader& file, const Image& image) {
    std::vector<Import> loads;
    for (const Section& section : image.sections()) {
        for (std::uint32_t at = 0; at + 32 <= section.rawSize; at += 4) {
            const std::size_t d = section.rawOffset + at;
            // The value 1 is common in any section, so this merely picks candidates for the tests
            // below.
            if (file.at<std::uint32_t>(d) != 1) continue;
            const std::uint32_t name = file.at<std::uint32_t>(d + 4);
            const std::uint32_t moduleHandle = file.at<std::uint32_t>(d + 8);
            const std::uint32_t addresses = file.at<std::uint32_t>(d + 12);
            const std::uint32_t names = file.at<std::uint32_t>(d + 16);
            // A chance match has to be skipped here, since offsetOf would throw on it and end the
            // whole reading. The module handle and address table are tested but not read.
            if (!image.maps(name) || !image.maps(moduleHandle) || !image.maps(addresses) ||
                !image.maps(names)) {
                continue;
            }
            Import load;
            load.dll = file.text(image.offsetOf(name));
            const std::string dll = ".dll";
            // The length is tested first so that the iterator does not step before the start of
            // the name. Only the file's letters are lowered, as the suffix is already lower case,
            // so "KERNEL32.DLL" passes.
            if (load.dll.size() < dll.size() ||
                !std::equal(dll.begin(), dll.end(), load.dll.end() - long(dll.size()),
                            [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); })) {
                continue;
            }
            load.functions = thunkNames(file, image, names);
            loads.push_back(std::move(load));
        }
    }
    return loads;
}

// The data of the first language of resource type/id, if the image has it.
std::optional<std::string> resource(const Reader& file, const Image& image, std::uint32_t type,
                                    std::uint32_t id) {
    // Resources form a tree of three levels: type, then id, then language.
    const std::uint32_t rva = image.directory(2);
    if (rva == 0) return std::nullopt;
    const std::size_t root = image.offsetOf(rva);
    // Finds an entry by id in the directory at `offset` (relative to root).
    auto find = [&](std::uint32_t offset, std::optional<std::uint32_t> wanted)
        -> std::optional<std::uint32_t> {
        const std::size_t dir = root + offset;
        const std::uint16_t named = file.at<std::uint16_t>(dir + 12);
        const std::uint16_t ids = file.at<std::uint16_t>(dir + 14);
        // Named entries come before those with ids. They carry the top bit, so they never match a
        // wanted id, but with nothing wanted the first entry of either kind is taken.
        for (std::size_t i = 0; i < std::size_t{named} + ids; ++i) {
            const std::size_t entry = dir + 16 + 8 * i;
            const std::uint32_t nameOrId = file.at<std::uint32_t>(entry);
            if (!wanted || (!(nameOrId & 0x80000000u) && nameOrId == *wanted)) {
                return file.at<std::uint32_t>(entry + 4);
            }
        }
        return std::nullopt;
    };
    const auto types = find(0, type);
    // The top bit of an entry's target marks a subdirectory. The first two levels must lead to
    // one, and the language must lead to data.
    if (!types || !(*types & 0x80000000u)) return std::nullopt;
    const auto names = find(*types & 0x7FFFFFFFu, id);
    if (!names || !(*names & 0x80000000u)) return std::nullopt;
    const auto language = find(*names & 0x7FFFFFFFu, std::nullopt);
    if (!language || (*language & 0x80000000u)) return std::nullopt;
    // The leaf is found by its offset from the root, but the data address inside it is an RVA, so
    // only the latter goes through offsetOf.
    const std::size_t leaf = root + *language;
    return file.bytes(image.offsetOf(file.at<std::uint32_t>(leaf)), file.at<std::uint32_t>(leaf + 4));
}

// One block of a version resource: its key, its value's bytes (text
// values count their length in UTF-16 units) and the blocks inside it.
struct VersionBlock {
    std::string key;
    std::string value;
    bool text = false;
    std::vector<VersionBlock> children;
};

// Rounds up to a multiple of 4: 38 becomes 40, and 40 stays. Padding is counted from the start of
// the resource, not of the block.
std::size_t aligned(std::size_t offset) { return (offset + 3) & ~std::size_t{3}; }

// Stops at a zero unit or at the end of the bytes. Each unit gives exactly one character, '?'
// outside ASCII, so versionBlock can work out a key's size in the file from its length here.
std::string narrowUtf16(const std::string& bytes, std::size_t offset, std::size_t units) {
    std::string value;
    for (std::size_t i = 0; i < units && offset + 2 * i + 1 < bytes.size(); ++i) {
        const unsigned unit = static_cast<unsigned char>(bytes[offset + 2 * i]) |
                              static_cast<unsigned>(static_cast<unsigned char>(bytes[offset + 2 * i + 1])) << 8;
        if (unit == 0) break;
        value += unit < 0x80 ? static_cast<char>(unit) : '?';
    }
    return value;
}

// Parses the block at offset and, by recursion, its children. Each child starts behind its
// parent's header, so the recursion always moves forward.
VersionBlock versionBlock(const std::string& bytes, std::size_t offset) {
    auto word = [&](std::size_t at) {
        if (at + 2 > bytes.size()) throw std::runtime_error("version block past its end");
        return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                          static_cast<unsigned char>(bytes[at + 1]) << 8);
    };
    const std::size_t length = word(offset);
    const std::size_t valueLength = word(offset + 2);
    VersionBlock block;
    block.text = word(offset + 4) == 1;
    // These bounds come before the key is read: a length under 6 would make the unit count below
    // wrap.
    if (length < 6 || offset + length > bytes.size()) throw std::runtime_error("bad version block");
    std::size_t at = offset + 6;
    block.key = narrowUtf16(bytes, at, (offset + length - at) / 2);
    // Steps over the key and its terminator. For "VS_VERSION_INFO" at the start, 6 + 2 * 16 = 38,
    // and the value begins at 40.
    at = aligned(at + 2 * (block.key.size() + 1));
    const std::size_t valueBytes = block.text ? 2 * valueLength : valueLength;
    if (at + valueBytes > offset + length) throw std::runtime_error("version value past its block");
    block.value = bytes.substr(at, valueBytes);
    for (at = aligned(at + valueBytes); at + 6 <= offset + length;) {
        block.children.push_back(versionBlock(bytes, at));
        const std::size_t childLength = word(at);
        if (childLength == 0) break;
        at = aligned(at + childLength);
    }
    return block;
}

// An absent resource gives an empty result, whereas a damaged one throws.
std::optional<VersionInfo> versionInfo(const std::optional<std::string>& resourceBytes) {
    if (!resourceBytes) return std::nullopt;
    const VersionBlock root = versionBlock(*resourceBytes, 0);
    // The fixed part is 13 words of 4 bytes, 52 in all, which the copy below relies on.
    if (root.key != "VS_VERSION_INFO" || root.value.size() < 52) {
        throw std::runtime_error("no VS_VERSION_INFO with its fixed part");
    }
    std::uint32_t fixed[13];
    std::memcpy(fixed, root.value.data(), sizeof fixed);
    if (fixed[0] != 0xFEEF04BD) throw std::runtime_error("the fixed part has no signature");
    VersionInfo info;
    // Two version numbers share a word, the higher half first: 0x00010002 and 0x00030004 give
    // 1.2.3.4.
    info.fileVersion = {std::uint16_t(fixed[2] >> 16), std::uint16_t(fixed[2]),
                        std::uint16_t(fixed[3] >> 16), std::uint16_t(fixed[3])};
    info.productVersion = {std::uint16_t(fixed[4] >> 16), std::uint16_t(fixed[4]),
                           std::uint16_t(fixed[5] >> 16), std::uint16_t(fixed[5])};
    info.fileFlagsMask = fixed[6];
    info.fileFlags = fixed[7];
    info.fileOs = fixed[8];
    info.fileType = fixed[9];
    info.fileSubtype = fixed[10];
    for (const VersionBlock& child : root.children) {
        if (child.key == "StringFileInfo" && !child.children.empty()) {
            // Only the first string table is read, whatever other languages follow it.
            info.stringTableKey = child.children.front().key;
            for (const VersionBlock& string : child.children.front().children) {
                info.strings[string.key] = narrowUtf16(string.value, 0, string.value.size() / 2);
            }
        }
        if (child.key == "VarFileInfo") {
            for (const VersionBlock& var : child.children) {
                if (var.key != "Translation") continue;
                // Pairs of 16-bit words: the language, then the code page.
                for (std::size_t at = 0; at + 4 <= var.value.size(); at += 4) {
                    std::uint16_t pair[2];
                    std::memcpy(pair, var.value.data() + at, sizeof pair);
                    // Language 0x0409 with code page 0x04B0 becomes 0x040904B0, in the order a
                    // string table's key spells them.
                    info.translations.push_back(std::uint32_t{pair[0]} << 16 | pair[1]);
                }
            }
        }
    }
    return info;
}

}  // namespace

// Reports a file that cannot be opened or parsed through error. Parts read before a failure stay
// filled in, so callers must look at error before they rely on the image.
PeReading readPeImage(const std::string& path) {
    PeReading reading;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        reading.error = "cannot open " + path;
        return reading;
    }
    const Reader file(std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {}));
    try {
        const Image image(file);
        reading.image.machine = image.machine;
        reading.image.subsystem = image.subsystem;
        reading.image.dllCharacteristics = image.dllCharacteristics;
        std::copy(std::begin(image.osVersion), std::end(image.osVersion), reading.image.osVersion);
        std::copy(std::begin(image.subsystemVersion), std::end(image.subsystemVersion),
                  reading.image.subsystemVersion);
        reading.image.imports = imports(file, image);
        reading.image.delayLoads = delayLoads(file, image);
        // Type 24 is the manifest and type 16 the version resource; both are looked up under id 1.
        reading.image.manifest = resource(file, image, 24, 1);
        reading.image.version = versionInfo(resource(file, image, 16, 1));
    } catch (const std::exception& e) {
        reading.error = path + ": " + e.what();
    }
    return reading;
}

}  // namespace hidtally::testing
