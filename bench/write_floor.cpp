// The write floor as a whole process (see WriteFloor.h): prints write_ms, the time of the writes
// alone. Usage: write_floor TARGET_FOLDER
#include <windows.h>

#include <cstdio>
#include <string>

#include "bench/Clock.h"
#include "bench/WriteFloor.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: write_floor TARGET_FOLDER\n");
        return 2;
    }
    std::string base = std::string(argv[1]) + "\\";
    CreateDirectoryA(argv[1], nullptr);
    std::vector<FloorItem> items = FloorItems(GetModuleHandleA(nullptr));
    std::vector<std::string> folders = FloorFolders(items);
    if (items.empty()) return 1;

    LARGE_INTEGER start, done;
    QueryPerformanceCounter(&start);
    bool ok = WriteFloor(base, items, folders);
    QueryPerformanceCounter(&done);
    std::printf("write_ms=%.3f files=%zu\n", Milliseconds(start, done), items.size());
    return ok ? 0 : 1;
}
