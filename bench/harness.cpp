// The installer's hot path as a whole process: ExtractAllFiles and the English language rules
// on a hidden gauge, with the payload embedded in this program exactly as in _setup.exe.
// Prints its own figures: extraction and rules time, peak private bytes and working set.
#include <windows.h>
// After windows.h, which it needs.
#include <psapi.h>

#include <cstdio>
#include <string>

#include "bench/Clock.h"
#include "tools/Extract.h"
#include "tools/LanguageVariant.h"
#include "ui/Form.h"
#include "ui/Gauge.h"

namespace {

class HiddenHost : public TForm {
public:
    HiddenHost() {
        CreateForm(L"BenchHost", 300, 40, TBorderStyle::Single, nullptr, nullptr);
        Gauge.Create(*this, 1, {0, 0, 289, 14}, true);
    }
    TGauge Gauge;
};

}  // namespace

int main(int argc, char** argv) {
    // "--no-gauge-window": a gauge without a window, which never paints; tells the cost of the
    // repaint at each whole percent apart from the extraction's own.
    bool windowless = argc == 3 && std::string(argv[2]) == "--no-gauge-window";
    if (argc != 2 && !windowless) {
        std::fprintf(stderr, "usage: harness TARGET_FOLDER [--no-gauge-window]\n");
        return 2;
    }
    std::string target = argv[1];
    CreateDirectoryA(target.c_str(), nullptr);
    HiddenHost host;

    LARGE_INTEGER start, extracted, done;
    QueryPerformanceCounter(&start);
    TGauge unpainted;
    bool ok = ExtractAllFiles(target, windowless ? unpainted : host.Gauge);
    QueryPerformanceCounter(&extracted);
    int result = ApplyLanguageVariant(1, target, ok ? 1 : -333);
    QueryPerformanceCounter(&done);

    PROCESS_MEMORY_COUNTERS memory{};
    memory.cb = sizeof(memory);
    GetProcessMemoryInfo(GetCurrentProcess(), &memory, sizeof(memory));
    std::printf("extract_ms=%.3f rules_ms=%.3f result=%d peak_private=%lu peak_ws=%lu\n",
                Milliseconds(start, extracted), Milliseconds(extracted, done), result,
                static_cast<unsigned long>(memory.PeakPagefileUsage),
                static_cast<unsigned long>(memory.PeakWorkingSetSize));
    return ok ? 0 : 1;
}
