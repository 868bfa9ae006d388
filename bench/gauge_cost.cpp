// What the gauge costs the extraction: the gauge set up as the main window's G1, on screen, taken
// from 0 to its maximum one step at a time, as ExtractAllFiles advances it by one per file.
//
//   gauge_cost STEPS ROUNDS
//       Prints one line per round: sweep_ms, the time of SetProgress(0) .. SetProgress(STEPS)
//       after SetMaxValue(STEPS), and paints, the paints at once on the way (one for the new
//       maximum, one per whole percentage).
// Every change of the whole percentage paints the gauge at once and, for assistive technology,
// sets its name and raises a name-change event; the steps in between only compare numbers.
#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "bench/Clock.h"
#include "ui/Form.h"
#include "ui/Gauge.h"

namespace {

class GaugeHost : public TForm {
public:
    GaugeHost() {
        CreateForm(L"BenchGaugeHost", 300, 40, TBorderStyle::Single, nullptr, nullptr);
        Gauge.Create(*this, 1, {0, 0, 289, 14}, true);
        Gauge.SetFont(TFontSpec{L"MS Sans Serif", 11, true, false, RGB(255, 255, 255)});
    }
    TGauge Gauge;
};

void Pump() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: gauge_cost STEPS ROUNDS\n");
        return 2;
    }
    const int steps = std::atoi(argv[1]);
    const int rounds = std::atoi(argv[2]);
    GaugeHost host;
    ShowWindow(host.Handle(), SW_SHOWNA);
    UpdateWindow(host.Handle());
    Pump();
    int paints = 0;
    host.Gauge.OnRepaint = [&](int) { ++paints; };
    for (int round = 0; round <= rounds; ++round) {  // round 0 warms up and is not printed
        host.Gauge.SetMaxValue(100);
        host.Gauge.SetProgress(0);
        Pump();
        paints = 0;
        LARGE_INTEGER start, end;
        QueryPerformanceCounter(&start);
        host.Gauge.SetMaxValue(steps);
        for (int step = 0; step <= steps; ++step) host.Gauge.SetProgress(step);
        QueryPerformanceCounter(&end);
        if (round > 0) std::printf("sweep_ms=%.3f paints=%d\n", Milliseconds(start, end), paints);
        Pump();
    }
    return 0;
}
