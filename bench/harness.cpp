// The installer's hot path, with the payload embedded in this program exactly as in _setup.exe.
//
//   harness TARGET_FOLDER
//       As a whole process: ExtractAllFiles and the English language rules on a gauge in a hidden
//       window. Prints the extraction and rules times.
//   harness --rounds N [--bare] [--over] [--undo] WORK_FOLDER
//       Extraction against the write floor (WriteFloor.h) in one process, same files, N rounds.
//       First-use costs are paid before the first round: the gauge's window is shown and painted
//       (its font realised), every page of the payload is read once, and one file is extracted
//       and written the floor's way. Each round then extracts into a fresh folder with the gauge
//       on screen, writes the floor into another, and with --bare also extracts on a gauge that
//       has no window (no repaints); the steps take turns at going first. Each folder is
//       made before the clock starts (the installation makes its target first) and removed
//       after it stops. Prints one line per round: extract_ms, write_ms, bare_ms, and delete_ms:
//       deleting file.lst after the floor's writes, which the extraction does as designed, and
//       lookup_ms: reading the manifest and finding every file's resource, which the floor does
//       before its clock starts and the extraction inside its own. With --over, each round also
//       extracts over an earlier installation of the same files (written the floor's way before
//       the clock starts, file.lst deleted as the installation does) and writes the floor over
//       another: over_ms and floor_over_ms. With --undo, each round also runs the extraction
//       over an earlier installation whose last file cannot be replaced (a folder stands under its
//       name), so every file before it is written and then all is put back: undo_ms, to the
//       failure's return.
// Both print the peak private bytes and working set at the end.
#include <windows.h>
// After windows.h, which it needs.
#include <psapi.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/Clock.h"
#include "bench/WriteFloor.h"
#include "tools/Extract.h"
#include "tools/LanguageVariant.h"
#include "ui/Form.h"
#include "ui/Gauge.h"

namespace {

// A window with a gauge set up as the main window's G1.
class GaugeHost : public TForm {
public:
    GaugeHost() {
        CreateForm(L"BenchHost", 300, 40, TBorderStyle::Single, nullptr, nullptr);
        Gauge.Create(*this, 1, {0, 0, 289, 14}, true);
        Gauge.SetFont(TFontSpec{L"MS Sans Serif", 11, true, false, RGB(255, 255, 255)});
        Gauge.SetBackColor(GetSysColor(COLOR_BTNFACE));
        Gauge.SetForeColor(GetSysColor(COLOR_ACTIVECAPTION));
    }
    TGauge Gauge;
};

void PrintMemory() {
    PROCESS_MEMORY_COUNTERS memory{};
    memory.cb = sizeof(memory);
    GetProcessMemoryInfo(GetCurrentProcess(), &memory, sizeof(memory));
    std::printf("peak_private=%lu peak_ws=%lu\n", static_cast<unsigned long>(memory.PeakPagefileUsage),
                static_cast<unsigned long>(memory.PeakWorkingSetSize));
}

void Pump() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
}

int WholeProcess(const std::string& target) {
    CreateDirectoryA(target.c_str(), nullptr);
    GaugeHost host;

    LARGE_INTEGER start, extracted, done;
    QueryPerformanceCounter(&start);
    bool ok = ExtractAllFiles(target, host.Gauge);
    QueryPerformanceCounter(&extracted);
    int result = ApplyLanguageVariant(1, target, ok ? 1 : -333);
    QueryPerformanceCounter(&done);
    std::printf("extract_ms=%.3f rules_ms=%.3f result=%d ", Milliseconds(start, extracted),
                Milliseconds(extracted, done), result);
    PrintMemory();
    return ok ? 0 : 1;
}

// Reads one byte of every page of the payload, so no round pays for first reading it.
unsigned TouchPayload(const std::vector<FloorItem>& items) {
    unsigned sum = 0;
    for (const FloorItem& item : items) {
        for (DWORD at = 0; at < item.size; at += 4096) sum += static_cast<unsigned char>(item.data[at]);
    }
    return sum;
}

class Rounds {
public:
    Rounds(const std::string& work, std::vector<FloorItem> items)
        : work_(work), items_(std::move(items)), folders_(FloorFolders(items_)) {}

    // First-use costs, outside every round.
    void WarmUp() {
        host_.Show();
        Pump();
        host_.Gauge.SetMaxValue(1);
        host_.Gauge.SetProgress(1);
        host_.Gauge.SetProgress(0);
        std::printf("touched=%u ", TouchPayload(items_));
        std::string base = Fresh("warm");
        ExtractResourceFile(OwnModule(), base, ResourceNameFor(items_[0].line), items_[0].line);
        std::vector<FloorItem> first(items_.begin(), items_.begin() + 1);
        RemoveWritten(base, first, FloorFolders(first));
        base = Fresh("warm");
        WriteFloor(base, first, FloorFolders(first));
        RemoveWritten(base, first, FloorFolders(first));
    }

    bool Run(int round, bool bare, bool over, bool undo) {
        double extract = 0, write = 0, deleteMs = 0, lookupMs = 0, bareMs = 0, overMs = 0, floorOverMs = 0,
               undoMs = 0;
        bool ok = true;
        // The steps take turns at going first, so each runs as often in each place of a round: the
        // file system is slower right after a removal, and its stalls come in bursts.
        std::vector<int> chosen = {0, 1};
        if (bare) chosen.push_back(2);
        if (over || undo) chosen.insert(chosen.end(), {3, 4});
        if (undo) chosen.push_back(5);
        const int steps = static_cast<int>(chosen.size());
        for (int step = 0; step < steps; ++step) {
            int what = chosen[(step + round) % steps];
            if (what == 0) ok = Extract(host_.Gauge, extract) && ok;
            if (what == 1) ok = Floor(write, deleteMs, lookupMs) && ok;
            if (what == 2) {
                TGauge unpainted;
                ok = Extract(unpainted, bareMs) && ok;
            }
            if (what == 3) ok = ExtractOver(overMs) && ok;
            if (what == 4) ok = FloorOver(floorOverMs) && ok;
            if (what == 5) ok = FailAtTheLastFile(undoMs) && ok;
        }
        std::printf("round=%d extract_ms=%.3f write_ms=%.3f delete_ms=%.3f lookup_ms=%.3f", round, extract, write,
                    deleteMs, lookupMs);
        if (bare) std::printf(" bare_ms=%.3f", bareMs);
        if (over || undo) std::printf(" over_ms=%.3f floor_over_ms=%.3f", overMs, floorOverMs);
        if (undo) std::printf(" undo_ms=%.3f", undoMs);
        std::printf("\n");
        std::fflush(stdout);
        return ok;
    }

private:
    std::string Fresh(const char* tag) {
        std::string folder = work_ + "\\" + tag + std::to_string(++made_);
        CreateDirectoryA(folder.c_str(), nullptr);
        return folder + "\\";
    }

    bool Extract(TGauge& gauge, double& ms) {
        std::string base = Fresh("e");
        std::string target = base.substr(0, base.size() - 1);
        LARGE_INTEGER start, done;
        QueryPerformanceCounter(&start);
        bool ok = ExtractAllFiles(target, gauge);
        QueryPerformanceCounter(&done);
        ms = Milliseconds(start, done);
        Pump();
        RemoveWritten(base, items_, folders_);
        return ok;
    }

    // A fresh folder holding an earlier installation of the same files.
    std::string Earlier(const char* tag) {
        std::string base = Fresh(tag);
        WriteFloor(base, items_, folders_);
        DeleteFileA((base + "file.lst").c_str());
        return base;
    }

    bool ExtractOver(double& ms) {
        std::string base = Earlier("o");
        std::string target = base.substr(0, base.size() - 1);
        LARGE_INTEGER start, done;
        QueryPerformanceCounter(&start);
        bool ok = ExtractAllFiles(target, host_.Gauge);
        QueryPerformanceCounter(&done);
        ms = Milliseconds(start, done);
        Pump();
        RemoveWritten(base, items_, folders_);
        return ok;
    }

    // The last file's name is taken by a folder: the copy fails there, after every other file, and
    // the earlier installation is put back. True when it failed and all is back.
    bool FailAtTheLastFile(double& ms) {
        std::string base = Earlier("u");
        std::string target = base.substr(0, base.size() - 1);
        const std::string last = base + items_.back().line;
        if (items_.back().line == "file.lst") return false;  // the manifest lists itself first
        DeleteFileA(last.c_str());
        CreateDirectoryA(last.c_str(), nullptr);
        LARGE_INTEGER start, done;
        QueryPerformanceCounter(&start);
        bool failed = !ExtractAllFiles(target, host_.Gauge);
        QueryPerformanceCounter(&done);
        ms = Milliseconds(start, done);
        Pump();
        RemoveDirectoryA(last.c_str());
        WIN32_FILE_ATTRIBUTE_DATA data;
        bool back = GetFileAttributesExA((base + items_.front().line).c_str(), GetFileExInfoStandard, &data) &&
                    data.nFileSizeLow == items_.front().size;
        RemoveWritten(base, items_, folders_);
        return failed && back;
    }

    bool FloorOver(double& ms) {
        std::string base = Earlier("p");
        LARGE_INTEGER start, done;
        QueryPerformanceCounter(&start);
        bool ok = WriteFloor(base, items_, folders_, true);
        QueryPerformanceCounter(&done);
        DeleteFileA((base + "file.lst").c_str());
        ms = Milliseconds(start, done);
        RemoveWritten(base, items_, folders_);
        return ok;
    }

    // The floor's writes, then, timed apart, the one step the design adds that costs as much as a
    // file: deleting the manifest's own copy. Before them, also timed apart, what the floor is
    // spared by its definition: reading the manifest and finding every file's resource by name.
    bool Floor(double& ms, double& deleteMs, double& lookupMs) {
        std::string base = Fresh("f");
        LARGE_INTEGER looking, start, done, deleted;
        QueryPerformanceCounter(&looking);
        bool found = FloorItems(OwnModule()).size() == items_.size();
        QueryPerformanceCounter(&start);
        lookupMs = Milliseconds(looking, start);
        bool ok = WriteFloor(base, items_, folders_);
        QueryPerformanceCounter(&done);
        DeleteFileA((base + "file.lst").c_str());
        QueryPerformanceCounter(&deleted);
        ms = Milliseconds(start, done);
        deleteMs = Milliseconds(done, deleted);
        RemoveWritten(base, items_, folders_);
        return ok && found;
    }

    GaugeHost host_;
    std::string work_;
    std::vector<FloorItem> items_;
    std::vector<std::string> folders_;
    int made_ = 0;
};

int InProcess(int rounds, bool bare, bool over, bool undo, const std::string& work) {
    CreateDirectoryA(work.c_str(), nullptr);
    std::vector<FloorItem> items = FloorItems(OwnModule());
    if (items.empty()) return 1;
    Rounds bench(work, std::move(items));
    bench.WarmUp();
    std::printf("\n");
    bool ok = true;
    for (int round = 1; round <= rounds; ++round) ok = bench.Run(round, bare, over, undo) && ok;
    PrintMemory();
    return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2) return WholeProcess(argv[1]);
    if (argc >= 4 && std::string(argv[1]) == "--rounds") {
        bool bare = false, over = false, undo = false, known = true;
        for (int i = 3; i + 1 < argc; ++i) {
            std::string option = argv[i];
            bare = bare || option == "--bare";
            over = over || option == "--over";
            undo = undo || option == "--undo";
            known = known && (option == "--bare" || option == "--over" || option == "--undo");
        }
        if (known) return InProcess(std::atoi(argv[2]), bare, over, undo, argv[argc - 1]);
    }
    std::fprintf(stderr, "usage: harness TARGET_FOLDER | harness --rounds N [--bare] [--over] [--undo] WORK_FOLDER\n");
    return 2;
}
