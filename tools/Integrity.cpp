#include "tools/Integrity.h"

#include <algorithm>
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
    TChecksumTable(const char* data, size_t size) : data_(data), size_(size) {}

    // The size is compared with the count before anything else is read: a count or size that do
    // not agree would otherwise send the CRC-32 or an entry's read past the table.
    bool HoldsTogether() const {
        if (size_ < 12 || std::memcmp(data_, "PCRC", 4) != 0) return false;
        if (size_ != 12 + 8 * static_cast<uint64_t>(Count())) return false;
        return Word(size_ - 4) == Crc32(data_, size_ - 4);
    }
    uint32_t Count() const { return Word(4); }
    bool Matches(uint32_t entry, const TResourceData& resource, const std::function<void()>& between) const {
        return entry < Count() && Word(8 + 8 * entry) == resource.Size() &&
               Word(12 + 8 * entry) == CrcInPieces(resource.Data(), resource.Size(), between);
    }

private:
    uint32_t Word(size_t at) const {
        uint32_t value;
        std::memcpy(&value, data_ + at, sizeof(value));
        return value;
    }
    static uint32_t CrcInPieces(const char* data, size_t size, const std::function<void()>& between) {
        uint32_t crc = 0;
        for (size_t done = 0; done < size;) {
            size_t piece = std::min(size - done, kCheckPieceBytes);
            crc = Crc32(data + done, piece, crc);
            done += piece;
            if (between) between();
        }
        return crc;
    }
    const char* data_;
    size_t size_;
};

// True when size bytes at data lie in committed, readable memory of module's own mapping. The
// resource directory gives each resource's place and size, and nothing checks them when the
// image is loaded: a damaged one would make the check read outside the image and crash instead
// of saying "damaged". The handle of a module loaded as a data file carries flags in its low bits.
bool InsideModule(HMODULE module, const char* data, size_t size) {
    const uintptr_t base = reinterpret_cast<uintptr_t>(module) & ~static_cast<uintptr_t>(3);
    const uintptr_t end = reinterpret_cast<uintptr_t>(data) + size;
    if (end < reinterpret_cast<uintptr_t>(data)) return false;
    for (uintptr_t at = reinterpret_cast<uintptr_t>(data); at < end;) {
        MEMORY_BASIC_INFORMATION region{};
        if (!VirtualQuery(reinterpret_cast<const void*>(at), &region, sizeof(region))) return false;
        if (reinterpret_cast<uintptr_t>(region.AllocationBase) != base || region.State != MEM_COMMIT ||
            (region.Protect & (PAGE_NOACCESS | PAGE_GUARD))) {
            return false;
        }
        at = reinterpret_cast<uintptr_t>(region.BaseAddress) + region.RegionSize;
    }
    return true;
}

bool Inside(HMODULE module, const TResourceData& resource) {
    return InsideModule(module, resource.Data(), resource.Size());
}

}  // namespace

bool ChecksumTableHoldsTogether(const char* data, size_t size) { return TChecksumTable(data, size).HoldsTogether(); }

bool PayloadIntact(HMODULE module, const std::function<void()>& between) {
    try {
        TResourceData tableResource(module, kChecksumResource);
        if (!Inside(module, tableResource)) return false;
        TChecksumTable table(tableResource.Data(), tableResource.Size());
        if (!table.HoldsTogether()) return false;

        TResourceData manifest(module, "file_lst");
        if (!Inside(module, manifest) || !table.Matches(0, manifest, between)) return false;
        TStringList lines;
        lines.LoadFromText(manifest.Data(), manifest.Size());
        if (table.Count() != static_cast<uint32_t>(lines.Count())) return false;
        // Every line but the version is a file that extraction will write from its resource.
        for (int i = 0; i + 1 < lines.Count(); ++i) {
            TResourceData resource(module, ResourceNameFor(lines.Strings(i)));
            if (!Inside(module, resource) || !table.Matches(i + 1, resource, between)) return false;
        }
        return true;
    } catch (const std::exception&) {
        return false;  // a resource that cannot be found is as damaged as a changed one
    }
}

bool PayloadIntact(const std::function<void()>& between) { return PayloadIntact(OwnModule(), between); }
