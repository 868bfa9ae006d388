// The payload check that the installation runs before it writes anything (PayloadIntact: the
// CRC-32 of the manifest and of every resource it lists, against the checksum table), with the
// payload embedded in this program exactly as in _setup.exe. Timed on the first call of a fresh
// process, as the installation makes it, then once more; report.py sets it against the
// harness's extraction of the same payload. table_ms is the same bytes through the tables alone:
// what the check costs on a processor without PCLMULQDQ.
#include <windows.h>

#include <cstdio>

#include "bench/Clock.h"
#include "tools/Crc32.h"
#include "tools/Integrity.h"
#include "tools/Manifest.h"

namespace {

uint32_t PayloadCrcByTable() {
    TStringList lines;
    LoadManifest("file_lst", lines);
    TResourceData manifest(OwnModule(), "file_lst");
    uint32_t crc = Crc32ByTable(manifest.Data(), manifest.Size());
    for (int i = 0; i + 1 < lines.Count(); ++i) {
        TResourceData resource(OwnModule(), ResourceNameFor(lines.Strings(i)));
        crc ^= Crc32ByTable(resource.Data(), resource.Size());
    }
    return crc;
}

}  // namespace

int main() {
    LARGE_INTEGER start, first, second, table;
    QueryPerformanceCounter(&start);
    bool intact = PayloadIntact();
    QueryPerformanceCounter(&first);
    bool again = PayloadIntact();
    QueryPerformanceCounter(&second);
    uint32_t crc = PayloadCrcByTable();
    QueryPerformanceCounter(&table);
    std::printf("check_ms=%.3f again_ms=%.3f table_ms=%.3f intact=%d folding=%d crc=%08lx\n",
                Milliseconds(start, first), Milliseconds(first, second), Milliseconds(second, table), intact && again,
                CanFoldCrc32() ? 1 : 0, static_cast<unsigned long>(crc));
    return intact && again ? 0 : 1;
}
