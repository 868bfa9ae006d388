// The payload check against the checksum table, on resource fixtures damaged one way each, and
// on the built setup program itself.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Driver.h"
#include "Fixture.h"
#include "ImportHook.h"
#include "tools/Crc32.h"
#include "tools/Integrity.h"
#include "tools/Manifest.h"
#include "tools/StringList.h"

namespace {

struct CheckCase {
    const char* fixture;
    bool intact;
};

TEST(PayloadIntact, FindsEveryKindOfDamage) {
    const CheckCase cases[] = {
        {"ck_intact", true},
        {"ck_byte_changed", false},             // one bit inside a 200,000-byte resource
        {"ck_last_byte_changed", false},        // the last byte of the manifest's last file
        {"ck_byte_appended", false},            // a resource one byte longer
        {"ck_manifest_changed", false},         // the manifest's version line
        {"ck_resource_missing", false},         // a line's resource gone (an empty file's)
        {"ck_no_table", false},                 // no checksum table at all
        {"ck_table_entry_changed", false},      // a bit of the table itself
        {"ck_table_count_changed", false},      // the table's count
        {"ck_table_cut_short", false},          // the table's last entry and its own CRC cut off
        {"ck_table_refitted", false},           // an entry changed, the table's own CRC made to fit
        {"ck_table_one_entry_short", false},    // a consistent table that lacks the last line
        {"ck_table_extra_entry", false},        // a consistent table with an entry beyond the last line
        {"ck_table_count_beyond_size", false},  // its CRC fits, its count says one entry more than it holds
    };
    for (const CheckCase& c : cases) {
        SCOPED_TRACE(c.fixture);
        FixtureModule module(c.fixture);
        EXPECT_EQ(PayloadIntact(module.Get()), c.intact);
    }
}

// Bytes placed so that they end where readable memory ends: the next page takes no access, and a
// read past them crashes the test instead of reading what happens to lie there.
class AtTheEndOfReadableMemory {
public:
    explicit AtTheEndOfReadableMemory(const std::string& bytes) {
        SYSTEM_INFO system{};
        GetSystemInfo(&system);
        page_ = system.dwPageSize;
        base_ = static_cast<char*>(VirtualAlloc(nullptr, 2 * page_, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
        DWORD old = 0;
        VirtualProtect(base_ + page_, page_, PAGE_NOACCESS, &old);
        data_ = base_ + page_ - bytes.size();
        std::memcpy(data_, bytes.data(), bytes.size());
    }
    AtTheEndOfReadableMemory(const AtTheEndOfReadableMemory&) = delete;
    AtTheEndOfReadableMemory& operator=(const AtTheEndOfReadableMemory&) = delete;
    ~AtTheEndOfReadableMemory() { VirtualFree(base_, 0, MEM_RELEASE); }
    const char* Data() const { return data_; }

private:
    DWORD page_ = 0;
    char* base_ = nullptr;
    char* data_ = nullptr;
};

std::string Word(uint32_t value) { return std::string(reinterpret_cast<const char*>(&value), 4); }

// "PCRC", count, the entries, and the table's own CRC-32 over all that.
std::string Table(uint32_t count, int entries) {
    std::string body = "PCRC" + Word(count);
    for (int i = 0; i < entries; ++i) body += Word(100 + i) + Word(0x1000 + i);
    return body + Word(Crc32(body.data(), body.size()));
}

// The table's own bounds, each with its own CRC-32 fitting: the size is compared with the count
// before anything else is read, and nothing past the given size is read.
TEST(ChecksumTableHoldsTogether, ComparesSizeAndCountBeforeReadingFurther) {
    struct Case {
        const char* what;
        std::string bytes;
        size_t size;  // the size the resource directory gives
        bool holds;
    };
    const Case cases[] = {
        {"six entries", Table(6, 6), Table(6, 6).size(), true},
        {"a count of six over five entries", Table(6, 5), Table(6, 5).size(), false},
        {"a count of five over six entries", Table(5, 6), Table(5, 6).size(), false},
        // A damaged size: the table's last word would lie far past the readable bytes.
        {"a size larger than the bytes there", Table(6, 6), Table(6, 6).size() + 8000, false},
        {"a size too small for the header", Table(6, 6).substr(0, 8), 8, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AtTheEndOfReadableMemory memory(c.bytes);
        EXPECT_EQ(ChecksumTableHoldsTogether(memory.Data(), c.size), c.holds);
    }
}

// The built setup program, loaded for its resources only.
class BuiltSetup {
public:
    BuiltSetup()
        : module_(LoadLibraryExA((driver::BuildDir() + "\\_setup.exe").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE)) {}
    BuiltSetup(const BuiltSetup&) = delete;
    BuiltSetup& operator=(const BuiltSetup&) = delete;
    ~BuiltSetup() {
        if (module_) FreeLibrary(module_);
    }
    HMODULE Get() const { return module_; }
    // The manifest's lines, the version last.
    std::vector<std::string> Lines() const {
        TStringList list;
        LoadManifest(module_, "file_lst", list);
        std::vector<std::string> lines;
        for (int i = 0; i < list.Count(); ++i) lines.push_back(list.Strings(i));
        return lines;
    }

private:
    HMODULE module_;
};

// The check hands control back after every piece it has read, so that the program can answer the
// system meanwhile: once for each piece of each resource, the manifest's and every file's.
TEST(PayloadIntact, CallsBetweenEveryPiece) {
    BuiltSetup setup;
    ASSERT_NE(setup.Get(), nullptr);
    const std::vector<std::string> lines = setup.Lines();
    ASSERT_GE(lines.size(), 2u);
    auto pieces = [](size_t size) { return static_cast<int>((size + kCheckPieceBytes - 1) / kCheckPieceBytes); };
    int expected = pieces(TResourceData(setup.Get(), "file_lst").Size());
    for (size_t i = 0; i + 1 < lines.size(); ++i) {
        expected += pieces(TResourceData(setup.Get(), ResourceNameFor(lines[i])).Size());
    }
    int calls = 0;
    EXPECT_TRUE(PayloadIntact(setup.Get(), [&] { ++calls; }));
    EXPECT_EQ(calls, expected);
}

// Where the resource directory of a damaged copy places a resource outside the module, the
// bytes found there are no part of the setup file, even where they match the table: a LockResource
// that hands out a copy of the real bytes in memory of its own stands for such a directory.
const void* movedFrom = nullptr;
const void* movedTo = nullptr;
void* originalLockResource = nullptr;

LPVOID WINAPI MovingLockResource(HGLOBAL resource) {
    LPVOID data = reinterpret_cast<decltype(&LockResource)>(originalLockResource)(resource);
    return data == movedFrom ? const_cast<void*>(movedTo) : data;
}

TEST(PayloadIntact, RefusesAResourceOutsideTheModule) {
    BuiltSetup setup;
    ASSERT_NE(setup.Get(), nullptr);
    const std::vector<std::string> lines = setup.Lines();
    ASSERT_GE(lines.size(), 2u);
    TResourceData last(setup.Get(), ResourceNameFor(lines[lines.size() - 2]));
    ASSERT_GT(last.Size(), 0u);
    void* copy = VirtualAlloc(nullptr, last.Size(), MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    ASSERT_NE(copy, nullptr);
    std::memcpy(copy, last.Data(), last.Size());

    ImportHook hook("kernel32.dll", "LockResource", reinterpret_cast<void*>(&MovingLockResource));
    originalLockResource = hook.Original();
    struct Case {
        const char* what;
        const void* to;
        bool intact;
    };
    const Case cases[] = {
        {"where the directory places it, inside the module", last.Data(), true},
        {"the same bytes outside the module", copy, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        movedFrom = last.Data();
        movedTo = c.to;
        EXPECT_EQ(PayloadIntact(setup.Get()), c.intact);
    }
    movedFrom = movedTo = nullptr;
    VirtualFree(copy, 0, MEM_RELEASE);
}

// The built setup program, loaded for its resources only: its own table fits its own payload.
TEST(PayloadIntact, HoldsForTheBuiltSetupProgram) {
    BuiltSetup setup;
    ASSERT_NE(setup.Get(), nullptr);
    EXPECT_TRUE(PayloadIntact(setup.Get()));
}

}  // namespace
