#pragma once
// Files and folders named through the wide API, for the cases that single-byte names cannot
// reach: a name the system code page cannot hold, a path longer than MAX_PATH.
#include <windows.h>

#include <stdexcept>
#include <string>

namespace widepaths {

// Below base, makes each folder of relative ("\a\b\c") in turn; gives the full path.
inline std::wstring MakeFolders(const std::wstring& base, const std::wstring& relative) {
    std::wstring path = base;
    size_t start = 0;
    while (start < relative.size()) {
        size_t end = relative.find(L'\\', start + 1);
        path += relative.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
        if (!CreateDirectoryW(path.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
            throw std::runtime_error("cannot make a folder (error " + std::to_string(GetLastError()) + ")");
        }
        start = end == std::wstring::npos ? relative.size() : end;
    }
    return path;
}

// Folders that, below the temporary folder, make a path well over MAX_PATH characters.
inline std::wstring LongRelativeFolder() {
    std::wstring folder;
    for (int level = 0; level < 9; ++level) folder += L"\\a folder of some thirty chars " + std::to_wstring(level);
    return folder;
}

inline void WriteWide(const std::wstring& path, const std::string& content) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot create a file");
    DWORD written = 0;
    BOOL ok = WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &written, nullptr);
    CloseHandle(file);
    if (!ok || written != content.size()) throw std::runtime_error("cannot write a file");
}

inline bool ExistsWide(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Deletes folder with everything in it.
inline void DeleteTree(const std::wstring& folder) {
    WIN32_FIND_DATAW entry;
    HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &entry);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            std::wstring name = entry.cFileName;
            if (name == L"." || name == L"..") continue;
            std::wstring path = folder + L"\\" + name;
            if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                DeleteTree(path);
            } else {
                SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileW(path.c_str());
            }
        } while (FindNextFileW(find, &entry));
        FindClose(find);
    }
    RemoveDirectoryW(folder.c_str());
}

}  // namespace widepaths
