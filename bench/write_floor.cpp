// The floor for writing the payload: the same bytes, already in memory (the mapped resources of
// this program, found before the clock starts), written one WriteFile per file into fresh files.
// No manifest parsing, no gauge, folders made before the clock starts. Prints write_ms.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/Clock.h"
#include "tools/Manifest.h"

namespace {

struct Item {
    std::string path;
    const char* data;
    DWORD size;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: write_floor TARGET_FOLDER\n");
        return 2;
    }
    std::string base = std::string(argv[1]) + "\\";
    CreateDirectoryA(argv[1], nullptr);
    HMODULE module = GetModuleHandleA(nullptr);
    TStringList manifest;
    LoadManifest(module, "file_lst", manifest);
    std::vector<Item> items;
    for (int i = 0; i + 1 < manifest.Count(); ++i) {
        const std::string& line = manifest.Strings(i);
        HRSRC found = FindResourceA(module, ResourceNameFor(line).c_str(), MAKEINTRESOURCEA(10));
        if (!found) return 1;
        items.push_back({base + line, static_cast<const char*>(LockResource(LoadResource(module, found))),
                         SizeofResource(module, found)});
        std::string::size_type slash = line.find_last_of('\\');
        if (slash != std::string::npos) CreateDirectoryA((base + line.substr(0, slash)).c_str(), nullptr);
    }

    LARGE_INTEGER start, done;
    QueryPerformanceCounter(&start);
    for (const Item& item : items) {
        HANDLE file = CreateFileA(item.path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        DWORD written = 0;
        if (file == INVALID_HANDLE_VALUE || !WriteFile(file, item.data, item.size, &written, nullptr) ||
            written != item.size) {
            return 1;
        }
        CloseHandle(file);
    }
    QueryPerformanceCounter(&done);
    std::printf("write_ms=%.3f files=%zu\n", Milliseconds(start, done), items.size());
    return 0;
}
