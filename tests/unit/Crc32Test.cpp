// CRC-32 both ways it is computed: against values of zlib's crc32 (which the build uses to make
// the checksum table), and the folding against the tables at every length and alignment.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/Crc32.h"

namespace {

// Bytes i * 7 mod 251: no period of a power of two, which could hide a folding fault.
std::vector<unsigned char> Pattern(size_t size) {
    std::vector<unsigned char> bytes(size);
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<unsigned char>(i * 7 % 251);
    return bytes;
}

struct KnownCase {
    const char* what;
    std::vector<unsigned char> bytes;
    uint32_t crc;  // zlib.crc32
};

std::vector<unsigned char> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

const std::vector<KnownCase>& KnownCases() {
    static const std::vector<KnownCase> cases = {
        {"nothing", {}, 0},
        {"a", Bytes("a"), 0xE8B7BE43},
        {"123456789 (the check value)", Bytes("123456789"), 0xCBF43926},
        {"a sentence", Bytes("The quick brown fox jumps over the lazy dog"), 0x414FA339},
        {"64 zero bytes (one folding block)", std::vector<unsigned char>(64, 0), 0x758D6336},
        {"4096 bytes 0xFF", std::vector<unsigned char>(4096, 0xFF), 0xF154670A},
        {"1000 pattern bytes (blocks of 64 and 16, then 8 left)", Pattern(1000), 0x04DA8651},
        {"100000 pattern bytes", Pattern(100000), 0xB0A8C3CD},
        {"3 MiB + 3 pattern bytes (four parts)", Pattern(3 * 1024 * 1024 + 3), 0x106960C1},
    };
    return cases;
}

TEST(Crc32, GivesZlibsValues) {
    for (const KnownCase& c : KnownCases()) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Crc32ByTable(c.bytes.data(), c.bytes.size()), c.crc);
        EXPECT_EQ(Crc32(c.bytes.data(), c.bytes.size()), c.crc);
        if (CanFoldCrc32()) {
            EXPECT_EQ(Crc32ByFolding(c.bytes.data(), c.bytes.size()), c.crc);
        }
    }
}

TEST(Crc32, FoldingAgreesWithTheTablesAtEveryLengthAndAlignment) {
    if (!CanFoldCrc32()) GTEST_SKIP() << "this processor has no PCLMULQDQ: only the tables are used here";
    std::vector<unsigned char> bytes = Pattern(4096 + 16);
    for (size_t offset = 0; offset < 16; ++offset) {
        for (size_t size = 0; size <= 4096; size += size < 300 ? 1 : 61) {
            ASSERT_EQ(Crc32ByFolding(bytes.data() + offset, size), Crc32ByTable(bytes.data() + offset, size))
                << "offset " << offset << ", size " << size;
        }
    }
}

// From kCrc32StreamsFrom on, four parts at once and their CRCs combined: every way the buffer
// can split into four parts of whole 16-byte blocks and a rest.
TEST(Crc32, FoldingInFourPartsAgreesWithTheTables) {
    if (!CanFoldCrc32()) GTEST_SKIP() << "this processor has no PCLMULQDQ: only the tables are used here";
    const size_t from = kCrc32StreamsFrom;
    std::vector<unsigned char> bytes = Pattern(3 * from + 200);
    for (size_t offset : {0u, 1u, 7u}) {
        for (size_t size : {from - 1, from, from + 1, from + 15, from + 16, from + 63, from + 64, from + 65,
                            3 * from + 84, 3 * from + 199 - offset}) {
            EXPECT_EQ(Crc32ByFolding(bytes.data() + offset, size), Crc32ByTable(bytes.data() + offset, size))
                << "offset " << offset << ", size " << size;
            EXPECT_EQ(Crc32ByFolding(bytes.data() + offset, size, 0x12345678),
                      Crc32ByTable(bytes.data() + offset, size, 0x12345678))
                << "offset " << offset << ", size " << size << ", going on from an earlier result";
        }
    }
}

TEST(Crc32, GoesOnFromAnEarlierResult) {
    std::vector<unsigned char> bytes = Pattern(5000);
    for (size_t split : {0u, 1u, 63u, 64u, 1000u, 4999u, 5000u}) {
        SCOPED_TRACE(split);
        uint32_t first = Crc32(bytes.data(), split);
        EXPECT_EQ(Crc32(bytes.data() + split, bytes.size() - split, first), Crc32(bytes.data(), bytes.size()));
        EXPECT_EQ(Crc32ByTable(bytes.data() + split, bytes.size() - split, Crc32ByTable(bytes.data(), split)),
                  Crc32ByTable(bytes.data(), bytes.size()));
    }
}

TEST(Crc32, EveryChangedBitChangesIt) {
    std::vector<unsigned char> bytes = Pattern(2048);
    const uint32_t intact = Crc32(bytes.data(), bytes.size());
    for (size_t at : {0u, 1u, 15u, 16u, 63u, 64u, 1023u, 2032u, 2047u}) {
        for (int bit = 0; bit < 8; ++bit) {
            bytes[at] ^= static_cast<unsigned char>(1 << bit);
            EXPECT_NE(Crc32(bytes.data(), bytes.size()), intact) << "byte " << at << ", bit " << bit;
            bytes[at] ^= static_cast<unsigned char>(1 << bit);
        }
    }
}

}  // namespace
