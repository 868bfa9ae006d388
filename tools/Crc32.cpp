#include "tools/Crc32.h"

#include <cpuid.h>
#include <emmintrin.h>
#include <wmmintrin.h>
#include <xmmintrin.h>

namespace {

const uint32_t kPolynomial = 0xEDB88320;  // reflected

// Slicing by eight: byK[k][b] is the CRC of byte b followed by k zero bytes. Made on first use,
// on the heap: MinGW's GCC stores even a zero-filled static array in the program file when data
// sections are split (-fdata-sections), and these are 8 KiB.
struct Tables {
    uint32_t byK[8][256];
};

const Tables& CrcTables() {
    static Tables* tables = nullptr;
    if (!tables) {
        tables = new Tables;
        uint32_t(&t)[8][256] = tables->byK;
        for (uint32_t b = 0; b < 256; ++b) {
            uint32_t crc = b;
            for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (kPolynomial & (0u - (crc & 1)));
            t[0][b] = crc;
        }
        for (uint32_t b = 0; b < 256; ++b) {
            for (int k = 1; k < 8; ++k) t[k][b] = (t[k - 1][b] >> 8) ^ t[0][t[k - 1][b] & 0xFF];
        }
    }
    return *tables;
}

// Both work on the register value, the CRC with its bits inverted.
uint32_t TableUpdate(uint32_t state, const unsigned char* p, size_t size) {
    const uint32_t(&t)[8][256] = CrcTables().byK;
    for (; size >= 8; p += 8, size -= 8) {
        uint32_t low = state ^ (p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24);
        state = t[7][low & 0xFF] ^ t[6][(low >> 8) & 0xFF] ^ t[5][(low >> 16) & 0xFF] ^ t[4][low >> 24] ^ t[3][p[4]] ^
                t[2][p[5]] ^ t[1][p[6]] ^ t[0][p[7]];
    }
    for (; size > 0; ++p, --size) state = (state >> 8) ^ t[0][(state ^ *p) & 0xFF];
    return state;
}

// Folding by carry-less multiplication, after Intel's "Fast CRC Computation for Generic
// Polynomials Using PCLMULQDQ Instruction" (2009): 128-bit accumulators are multiplied by x^n mod P
// constants of the reflected polynomial, which moves them n bits ahead, onto the data there; at
// the end one accumulator is folded down to 64 bits and a Barrett reduction gives the remainder.
// The program is 32-bit, where only eight XMM registers exist: four accumulators fit with their
// constant and the products.
//
// A large payload is bound by memory bandwidth, not by the multiplications: the loops ask for
// the data 4 KiB ahead of use, and from kCrc32StreamsFrom on four parts of the buffer are folded
// at once, which keeps more memory requests in flight than one stream. Under Wine on the test
// machine, 1 GiB took 185 ms in one stream, 90 ms like this. A prefetch past the end of the buffer
// is harmless: it never faults.
#define CRC_FOLDING __attribute__((target("sse2,pclmul")))

const size_t kPrefetchAhead = 4096;

CRC_FOLDING inline __m128i Load(const unsigned char* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

// Asks for the cache line kPrefetchAhead bytes beyond p.
CRC_FOLDING inline void Prefetch(const unsigned char* p) {
    _mm_prefetch(reinterpret_cast<const char*>(p) + kPrefetchAhead, _MM_HINT_T0);
}

// acc folded 128 bits ahead onto next (k3k4: x^(128+32), x^(128-32)).
CRC_FOLDING inline __m128i Fold16(__m128i acc, __m128i next, __m128i k3k4) {
    __m128i low = _mm_clmulepi64_si128(acc, k3k4, 0x00);
    __m128i high = _mm_clmulepi64_si128(acc, k3k4, 0x11);
    return _mm_xor_si128(_mm_xor_si128(high, low), next);
}

CRC_FOLDING inline __m128i K3K4() { return _mm_set_epi64x(0x00ccaa009e, 0x01751997d0); }

// Folds the whole 16-byte blocks of p onto acc, reduces it to the 32-bit register value, and
// leaves the last 0-15 bytes to the tables.
CRC_FOLDING uint32_t FinishFold(__m128i acc, const unsigned char* p, size_t size) {
    const __m128i k3k4 = K3K4();
    const __m128i k5 = _mm_set_epi64x(0, 0x0163cd6124);               // x^64
    const __m128i poly = _mm_set_epi64x(0x01f7011641, 0x01db710641);  // mu, P
    const __m128i low32 = _mm_setr_epi32(-1, 0, -1, 0);
    for (; size >= 16; p += 16, size -= 16) acc = Fold16(acc, Load(p), k3k4);

    __m128i x = _mm_xor_si128(_mm_srli_si128(acc, 8), _mm_clmulepi64_si128(acc, k3k4, 0x10));
    x = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(x, low32), k5, 0x00), _mm_srli_si128(x, 4));
    __m128i q = _mm_clmulepi64_si128(_mm_and_si128(x, low32), poly, 0x10);
    q = _mm_clmulepi64_si128(_mm_and_si128(q, low32), poly, 0x00);
    x = _mm_xor_si128(x, q);
    return TableUpdate(static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(x, 4))), p, size);
}

// One stream, four accumulators, 64 bytes a step. Takes size >= 64.
CRC_FOLDING uint32_t FoldUpdate(uint32_t state, const unsigned char* p, size_t size) {
    const __m128i k1k2 = _mm_set_epi64x(0x01c6e41596, 0x0154442bd4);  // x^(4*128+32), x^(4*128-32)
    __m128i x1 = _mm_xor_si128(Load(p), _mm_cvtsi32_si128(static_cast<int>(state)));
    __m128i x2 = Load(p + 16), x3 = Load(p + 32), x4 = Load(p + 48);
    for (p += 64, size -= 64; size >= 64; p += 64, size -= 64) {
        Prefetch(p);
        __m128i y1 = _mm_clmulepi64_si128(x1, k1k2, 0x00);
        __m128i y2 = _mm_clmulepi64_si128(x2, k1k2, 0x00);
        __m128i y3 = _mm_clmulepi64_si128(x3, k1k2, 0x00);
        __m128i y4 = _mm_clmulepi64_si128(x4, k1k2, 0x00);
        x1 = _mm_clmulepi64_si128(x1, k1k2, 0x11);
        x2 = _mm_clmulepi64_si128(x2, k1k2, 0x11);
        x3 = _mm_clmulepi64_si128(x3, k1k2, 0x11);
        x4 = _mm_clmulepi64_si128(x4, k1k2, 0x11);
        x1 = _mm_xor_si128(_mm_xor_si128(x1, y1), Load(p));
        x2 = _mm_xor_si128(_mm_xor_si128(x2, y2), Load(p + 16));
        x3 = _mm_xor_si128(_mm_xor_si128(x3, y3), Load(p + 32));
        x4 = _mm_xor_si128(_mm_xor_si128(x4, y4), Load(p + 48));
    }
    const __m128i k3k4 = K3K4();
    x1 = Fold16(Fold16(Fold16(x1, x2, k3k4), x3, k3k4), x4, k3k4);
    return FinishFold(x1, p, size);
}

// a times b modulo the polynomial, both in the CRC's reflected bit order (x^0 in the top bit).
uint32_t MultiplyModP(uint32_t a, uint32_t b) {
    uint32_t product = 0;
    for (uint32_t term = 1u << 31; term != 0; term >>= 1) {
        if (a & term) product ^= b;
        b = (b >> 1) ^ (kPolynomial & (0u - (b & 1)));  // b times x
    }
    return product;
}

// The CRC-32 of A followed by B, from the CRC-32s of both and the length of B: A's CRC moves
// 8 * lengthB bits ahead, a multiplication by x^(8 * lengthB) mod P.
uint32_t Combine(uint32_t crcA, uint32_t crcB, size_t lengthB) {
    uint32_t shift = 1u << 31;  // 1
    for (uint32_t power = 1u << 23 /* x^8 */; lengthB != 0; lengthB >>= 1, power = MultiplyModP(power, power)) {
        if (lengthB & 1) shift = MultiplyModP(shift, power);
    }
    return MultiplyModP(shift, crcA) ^ crcB;
}

// Four streams: the buffer in four parts of equal whole 16-byte blocks (the last part takes the
// rest), one accumulator each, their CRC-32s combined. Takes size >= kCrc32StreamsFrom; works on CRC
// values, not register values.
CRC_FOLDING uint32_t FoldStreams(uint32_t crc, const unsigned char* p, size_t size) {
    const size_t part = size / 4 / 16 * 16;
    const unsigned char* const p0 = p;
    const unsigned char* const p1 = p + part;
    const unsigned char* const p2 = p + 2 * part;
    const unsigned char* const p3 = p + 3 * part;
    const __m128i k3k4 = K3K4();
    const __m128i fresh = _mm_cvtsi32_si128(-1);  // the register value at the start of a CRC
    __m128i a0 = _mm_xor_si128(Load(p0), _mm_cvtsi32_si128(static_cast<int>(~crc)));
    __m128i a1 = _mm_xor_si128(Load(p1), fresh);
    __m128i a2 = _mm_xor_si128(Load(p2), fresh);
    __m128i a3 = _mm_xor_si128(Load(p3), fresh);
    for (size_t i = 16; i < part; i += 16) {
        if (i % 64 == 0) {
            Prefetch(p0 + i);
            Prefetch(p1 + i);
            Prefetch(p2 + i);
            Prefetch(p3 + i);
        }
        a0 = Fold16(a0, Load(p0 + i), k3k4);
        a1 = Fold16(a1, Load(p1 + i), k3k4);
        a2 = Fold16(a2, Load(p2 + i), k3k4);
        a3 = Fold16(a3, Load(p3 + i), k3k4);
    }
    crc = ~FinishFold(a0, p1, 0);
    crc = Combine(crc, ~FinishFold(a1, p2, 0), part);
    crc = Combine(crc, ~FinishFold(a2, p3, 0), part);
    return Combine(crc, ~FinishFold(a3, p3 + part, size - 4 * part), size - 3 * part);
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
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    if (size >= kCrc32StreamsFrom) return FoldStreams(crc, bytes, size);
    if (size >= 64) return ~FoldUpdate(~crc, bytes, size);
    return Crc32ByTable(data, size, crc);
}

uint32_t Crc32(const void* data, size_t size, uint32_t crc) {
    return CanFoldCrc32() ? Crc32ByFolding(data, size, crc) : Crc32ByTable(data, size, crc);
}
