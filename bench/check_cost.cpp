// The payload check that the installation runs before it writes anything (PayloadIntact: the
// CRC-32 of the manifest and of every resource it lists, against the checksum table), with the
// payload embedded in this program exactly as in _setup.exe. Timed on the first call of a fresh
// process, as the installation makes it, then once more. report.py sets it against the
// harness's extraction of the same payload.
#include <windows.h>

#include <cstdio>

#include "bench/Clock.h"
#include "tools/Crc32.h"
#include "tools/Integrity.h"

int main() {
    LARGE_INTEGER start, first, second;
    QueryPerformanceCounter(&start);
    bool intact = PayloadIntact();
    QueryPerformanceCounter(&first);
    bool again = PayloadIntact();
    QueryPerformanceCounter(&second);
    std::printf("check_ms=%.3f again_ms=%.3f intact=%d folding=%d\n", Milliseconds(start, first),
                Milliseconds(first, second), intact && again, CanFoldCrc32() ? 1 : 0);
    return intact && again ? 0 : 1;
}
