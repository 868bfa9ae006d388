#pragma once
// CRC-32 with the polynomial of zip and PNG (reflected 0xEDB88320, initial and final value all
// ones): Crc32("123456789") is 0xCBF43926, and zlib.crc32 in Python gives the same values, so
// the build can compute what the program checks.
#include <cstddef>
#include <cstdint>

// The CRC-32 of size bytes at data. Pass the result of an earlier call as crc to go on over
// the next bytes of the same stream.
uint32_t Crc32(const void* data, size_t size, uint32_t crc = 0);

// The two ways Crc32 computes, for the tests and the benchmarks: eight bytes a step through
// tables, on any processor; and 64 bytes a step by carry-less multiplication, on processors
// with the PCLMULQDQ instruction (Intel from 2010, AMD from 2011), which CanFoldCrc32 tells.
// From kCrc32StreamsFrom bytes on, the folding works on four parts of the buffer at once.
const size_t kCrc32StreamsFrom = 1 << 20;
uint32_t Crc32ByTable(const void* data, size_t size, uint32_t crc = 0);
bool CanFoldCrc32();
uint32_t Crc32ByFolding(const void* data, size_t size, uint32_t crc = 0);
