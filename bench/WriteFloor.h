#pragma once
// The floor for writing a payload: the same bytes, already in memory (the mapped resources of
// this program, found before the clock starts), written one WriteFile per file into fresh files,
// each folder made once. No manifest parsing, no gauge, no folder checks. Files are created new
// (Wine creates a new file faster than it creates one "always"), or written over where the files
// already exist (replacing).
#include <windows.h>

#include <set>
#include <string>
#include <vector>

#include "tools/Manifest.h"

struct FloorItem {
    std::string line;  // the manifest line: the path below the target folder
    const char* data;
    DWORD size;
};

// The files of the manifest, with their resource data; empty when a resource is missing.
inline std::vector<FloorItem> FloorItems(HMODULE module) {
    TStringList manifest;
    LoadManifest(module, "file_lst", manifest);
    std::vector<FloorItem> items;
    for (int i = 0; i + 1 < manifest.Count(); ++i) {
        const std::string& line = manifest.Strings(i);
        HRSRC found = FindResourceA(module, ResourceNameFor(line).c_str(), MAKEINTRESOURCEA(10));
        if (!found) return {};
        items.push_back(
            {line, static_cast<const char*>(LockResource(LoadResource(module, found))), SizeofResource(module, found)});
    }
    return items;
}

// The folders below the target that the items need, outermost first.
inline std::vector<std::string> FloorFolders(const std::vector<FloorItem>& items) {
    std::set<std::string> seen;
    std::vector<std::string> folders;
    for (const FloorItem& item : items) {
        for (size_t cut = item.line.find('\\'); cut != std::string::npos; cut = item.line.find('\\', cut + 1)) {
            std::string folder = item.line.substr(0, cut);
            if (seen.insert(folder).second) folders.push_back(folder);
        }
    }
    return folders;
}

// Writes every item below base (which ends in "\" and exists); false at the first failure.
inline bool WriteFloor(const std::string& base, const std::vector<FloorItem>& items,
                       const std::vector<std::string>& folders, bool replacing = false) {
    for (const std::string& folder : folders) CreateDirectoryA((base + folder).c_str(), nullptr);
    const DWORD disposition = replacing ? CREATE_ALWAYS : CREATE_NEW;
    for (const FloorItem& item : items) {
        HANDLE file = CreateFileA((base + item.line).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, disposition,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        DWORD written = 0;
        bool ok = file != INVALID_HANDLE_VALUE && WriteFile(file, item.data, item.size, &written, nullptr) &&
                  written == item.size;
        if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
        if (!ok) return false;
    }
    return true;
}

// Removes what a write of the items left below base, and base itself.
inline void RemoveWritten(const std::string& base, const std::vector<FloorItem>& items,
                          const std::vector<std::string>& folders) {
    for (const FloorItem& item : items) DeleteFileA((base + item.line).c_str());
    for (auto it = folders.rbegin(); it != folders.rend(); ++it) RemoveDirectoryA((base + *it).c_str());
    RemoveDirectoryA(base.c_str());
}
