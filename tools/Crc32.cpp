#include "tools/Crc32.h"

#include <cpuid.h>
#include <emmintrin.h>
#include <wmmintrin.h>

namespace {

const uint32_t kPolynomial = 0xEDB88320;  // reflected

// Slicing by eight: tables[k][b] is the CRC of byte b followed by k zero bytes. Filled on first
// use, so they cost the program file nothing.
using Tables = uint32_t[8][256];

const Tables& CrcTables() {
    static Tables tables;
    static bool filled = false;
    if (!filled) {
        for (uint32_t b = 0; b < 256; ++b) {
            uint32_t crc = b;
            for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (kPolynomial & (0u - (crc & 1)));
            tables[0][b] = crc;
        }
        for (uint32_t b = 0; b < 256; ++b) {
            for (int k = 1; k < 8; ++k) tables[k][b] = (tables[k - 1][b] >> 8) ^ tables[0][tables[k - 1][b] & 0xFF];
        }
        filled = true;
    }
    return tables;
}

// Both work on the register value, the CRC with its bits inverted.
uint32_t TableUpdate(uint32_t state, const unsigned char* p, size_t size) {
    const Tables& t = CrcTables();
    for (; size >= 8; p += 8, size -= 8) {
        uint32_t low = state ^ (p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24);
        state = t[7][low & 0xFF] ^ t[6][(low >> 8) & 0xFF] ^ t[5][(low >> 16) & 0xFF] ^ t[4][low >> 24] ^ t[3][p[4]] ^
                t[2][p[5]] ^ t[1][p[6]] ^ t[0][p[7]];
    }
    for (; size > 0; ++p, --size) state = (state >> 8) ^ t[0][(state ^ *p) & 0xFF];
    return state;
}

// acc folded 128 bits ahead onto next.
__attribute__((target("sse2,pclmul"))) inline __m128i Fold16(__m128i acc, __m128i next, __m128i k3k4) {
    __m128i low = _mm_clmulepi64_si128(acc, k3k4, 0x00);
    __m128i high = _mm_clmulepi64_si128(acc, k3k4, 0x11);
    return _mm_xor_si128(_mm_xor_si128(high, low), next);
}

// Folding by carry-less multiplication, after Intel's "Fast CRC Computation for Generic
// Polynomials Using PCLMULQDQ Instruction" (2009). Four 128-bit accumulators take 64 bytes a
// step; x^n mod P constants for the reflected polynomial fold each one 512 bits ahead, then
// into one another, then down to 64 bits, and a Barrett reduction gives the 32-bit remainder.
// The program is 32-bit, where only eight XMM registers exist: four accumulators fit with their
// constant and the products. Takes size >= 64.
__attribute__((target("sse2,pclmul"))) uint32_t FoldUpdate(uint32_t state, const unsigned char* p, size_t size) {
    const __m128i k1k2 = _mm_set_epi64x(0x01c6e41596, 0x0154442bd4);  // x^(4*128+32), x^(4*128-32)
    const __m128i k3k4 = _mm_set_epi64x(0x00ccaa009e, 0x01751997d0);  // x^(128+32), x^(128-32)
    const __m128i k5 = _mm_set_epi64x(0, 0x0163cd6124);               // x^64
    const __m128i poly = _mm_set_epi64x(0x01f7011641, 0x01db710641);  // mu, P
    const __m128i low32 = _mm_setr_epi32(-1, 0, -1, 0);

    __m128i x1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    __m128i x2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
    __m128i x3 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 32));
    __m128i x4 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 48));
    x1 = _mm_xor_si128(x1, _mm_cvtsi32_si128(static_cast<int>(state)));
    p += 64;
    size -= 64;

    for (; size >= 64; p += 64, size -= 64) {
        __m128i y1 = _mm_clmulepi64_si128(x1, k1k2, 0x00);
        __m128i y2 = _mm_clmulepi64_si128(x2, k1k2, 0x00);
        __m128i y3 = _mm_clmulepi64_si128(x3, k1k2, 0x00);
        __m128i y4 = _mm_clmulepi64_si128(x4, k1k2, 0x00);
        x1 = _mm_clmulepi64_si128(x1, k1k2, 0x11);
        x2 = _mm_clmulepi64_si128(x2, k1k2, 0x11);
        x3 = _mm_clmulepi64_si128(x3, k1k2, 0x11);
        x4 = _mm_clmulepi64_si128(x4, k1k2, 0x11);
        x1 = _mm_xor_si128(_mm_xor_si128(x1, y1), _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
        x2 = _mm_xor_si128(_mm_xor_si128(x2, y2), _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16)));
        x3 = _mm_xor_si128(_mm_xor_si128(x3, y3), _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 32)));
        x4 = _mm_xor_si128(_mm_xor_si128(x4, y4), _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 48)));
    }

    // Four accumulators into one, then the remaining whole blocks of 16.
    x1 = Fold16(x1, x2, k3k4);
    x1 = Fold16(x1, x3, k3k4);
    x1 = Fold16(x1, x4, k3k4);
    for (; size >= 16; p += 16, size -= 16) {
        x1 = Fold16(x1, _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), k3k4);
    }

    // 128 bits to 64, then Barrett reduction to 32.
    x2 = _mm_clmulepi64_si128(x1, k3k4, 0x10);
    x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), x2);
    x2 = _mm_srli_si128(x1, 4);
    x1 = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(x1, low32), k5, 0x00), x2);
    x2 = _mm_clmulepi64_si128(_mm_and_si128(x1, low32), poly, 0x10);
    x2 = _mm_clmulepi64_si128(_mm_and_si128(x2, low32), poly, 0x00);
    x1 = _mm_xor_si128(x1, x2);
    state = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(x1, 4)));

    return TableUpdate(state, p, size);  // the last 0-15 bytes
}

}  // namespace

uint32_t Crc32ByTable(const void* data, size_t size, uint32_t crc) {
    return ~TableUpdate(~crc, static_cast<const unsigned char*>(data), size);
}

bool CanFoldCrc32() {
    static int can = -1;
    if (can < 0) {
        unsigned a = 0, b = 0, c = 0, d = 0;
        can = __get_cpuid(1, &a, &b, &c, &d) && (c & bit_PCLMUL) && (d & bit_SSE2);
    }
    return can;
}

uint32_t Crc32ByFolding(const void* data, size_t size, uint32_t crc) {
    if (size < 64) return Crc32ByTable(data, size, crc);
    return ~FoldUpdate(~crc, static_cast<const unsigned char*>(data), size);
}

uint32_t Crc32(const void* data, size_t size, uint32_t crc) {
    return CanFoldCrc32() ? Crc32ByFolding(data, size, crc) : Crc32ByTable(data, size, crc);
}
