#pragma once
// Helpers of the extraction and language-variant tests.
#include <windows.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "Driver.h"

namespace extract_test {

// The content that fixtures.py gives the resource of manifest line `seed`.
inline std::string Content(unsigned seed, size_t size) {
    std::string out;
    out.reserve(size);
    unsigned long state = seed;
    while (out.size() < size) {
        state = (state * 1103515245UL + 12345UL) & 0x7FFFFFFFUL;
        out.push_back(static_cast<char>((state >> 16) & 0xFF));
    }
    return out;
}

// Every file below dir, as "sub\\name" relative paths spelled as the directory entries are,
// sorted.
inline std::vector<std::string> FilesUnder(const std::string& dir) {
    std::vector<std::string> files;
    driver::WalkTree(dir, [&](const std::string& relative, const WIN32_FIND_DATAA& entry) {
        if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) files.push_back(relative);
    });
    std::sort(files.begin(), files.end());
    return files;
}

// Another process that holds a file open with no sharing, as an editor or a running program
// would, until Release or the end of the object. A scanner holds an existing file open for
// reading with read and delete sharing, as antivirus and indexing programs do.
class FileHolder {
public:
    enum Kind { kExclusive, kScanner };
    explicit FileHolder(const std::string& path, Kind kind = kExclusive)
        : ready_(CreateEventA(nullptr, TRUE, FALSE, Name("ready").c_str())),
          release_(CreateEventA(nullptr, TRUE, FALSE, Name("release").c_str())),
          process_(driver::BuildDir() + "\\tests\\support\\holder.exe", "",
                   "\"" + path + "\" " + Name("ready") + " " + Name("release") + (kind == kScanner ? " delete" : "")) {
        HANDLE waits[] = {ready_, process_.Handle()};
        if (WaitForMultipleObjects(2, waits, FALSE, 20000) != WAIT_OBJECT_0) {
            throw std::runtime_error("holder could not open " + path);
        }
    }
    FileHolder(const FileHolder&) = delete;
    FileHolder& operator=(const FileHolder&) = delete;
    ~FileHolder() {
        Release();
        CloseHandle(ready_);
        CloseHandle(release_);
    }
    void Release() {
        SetEvent(release_);
        process_.WaitExit(10000);
    }

private:
    std::string Name(const char* what) const {
        return "t42-holder-" + std::string(what) + "-" + std::to_string(GetCurrentProcessId()) + "-" +
               std::to_string(reinterpret_cast<UINT_PTR>(this));
    }
    HANDLE ready_;
    HANDLE release_;
    driver::Process process_;
};

// The built setup program as a module of resources only: the payload it carries.
class SetupModule {
public:
    SetupModule() {
        std::string path = driver::BuildDir() + "\\_setup.exe";
        module_ = LoadLibraryExA(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
        if (!module_) throw std::runtime_error("cannot load " + path + ": " + std::to_string(GetLastError()));
    }
    SetupModule(const SetupModule&) = delete;
    SetupModule& operator=(const SetupModule&) = delete;
    ~SetupModule() { FreeLibrary(module_); }
    HMODULE Get() const { return module_; }

private:
    HMODULE module_;
};

}  // namespace extract_test
