#include "tools/Integrity.h"

#include <cstdint>
#include <cstring>
#include <exception>

#include "tools/Crc32.h"
#include "tools/Manifest.h"
#include "tools/StringList.h"

// "#1" makes FindResource look for resource number 1. A number is no manifest line's resource
// name, and it leaves all 65,535 names that one resource type can hold to the payload.
const char kChecksumResource[] = "#1";

namespace {

// The table (cmake/payload_rc.py, checksum_table): "PCRC", the count, then per entry its size
// and CRC-32 (entry 0 the manifest, entry i the resource of manifest line i), then the CRC-32
// of all that; little-endian 32-bit numbers throughout.
class TChecksumTable {
public:
    explicit TChecksumTable(const TResourceData& resource) : data_(resource.Data()), size_(resource.Size()) {}

    bool HoldsTogether() const {
        if (size_ < 12 || std::memcmp(data_, "PCRC", 4) != 0) return false;
        return Word(size_ - 4) == Crc32(data_, size_ - 4) && size_ == 12 + 8 * static_cast<uint64_t>(Count());
    }
    uint32_t Count() const { return Word(4); }
    bool Matches(uint32_t entry, const TResourceData& resource) const {
        return entry < Count() && Word(8 + 8 * entry) == resource.Size() &&
               Word(12 + 8 * entry) == Crc32(resource.Data(), resource.Size());
    }

private:
    uint32_t Word(size_t at) const {
        uint32_t value;
        std::memcpy(&value, data_ + at, sizeof(value));
        return value;
    }
    const char* data_;
    size_t size_;
};

}  // namespace

bool PayloadIntact(HMODULE module) {
    try {
        TResourceData tableResource(module, kChecksumResource);
        TChecksumTable table(tableResource);
        if (!table.HoldsTogether()) return false;

        TResourceData manifest(module, "file_lst");
        if (!table.Matches(0, manifest)) return false;
        TStringList lines;
        lines.LoadFromText(manifest.Data(), manifest.Size());
        if (table.Count() != static_cast<uint32_t>(lines.Count())) return false;
        // Every line but the version is a file that extraction will write from its resource.
        for (int i = 0; i + 1 < lines.Count(); ++i) {
            if (!table.Matches(i + 1, TResourceData(module, ResourceNameFor(lines.Strings(i))))) return false;
        }
        return true;
    } catch (const std::exception&) {
        return false;  // a resource that cannot be found is as damaged as a changed one
    }
}

bool PayloadIntact() { return PayloadIntact(OwnModule()); }
