#include "tools/Extract.h"

#include <algorithm>
#include <vector>

#include "tools/Error.h"
#include "tools/Manifest.h"
#include "tools/Scoped.h"
#include "tools/StringList.h"
#include "tools/TargetPath.h"
#include "ui/Application.h"
#include "ui/Gauge.h"

namespace {

// The counters of the installed design are 16 bits wide: a manifest lists at most 65535 files
// and a line has at most 65535 characters.
const size_t kMaxCount = 65535;

bool IsFolder(const std::string& path) {
    DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

std::string WithoutTrailingSeparators(std::string path) {
    while (!path.empty() && IsSeparator(path.back())) path.pop_back();
    return path;
}

// Makes folder and every missing parent, outermost first; stops at the first that cannot be
// made. Whatever is missing then shows up when the file is created.
void CreateFolderWithParents(const std::string& folder) {
    std::vector<std::string> missing;
    std::string dir = WithoutTrailingSeparators(folder);
    while (!dir.empty() && dir.back() != ':' && !IsFolder(dir)) {
        missing.push_back(dir);
        size_t cut = dir.find_last_of("\\/");
        if (cut == std::string::npos) break;
        dir = WithoutTrailingSeparators(dir.substr(0, cut));
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        if (!CreateDirectoryA(it->c_str(), nullptr)) return;
    }
}

// "dir\sub\name.ext" gives "dir\sub\"; "" without a folder.
std::string FolderPart(const std::string& relativePath) {
    size_t cut = relativePath.find_last_of("\\:");
    return cut == std::string::npos ? std::string() : relativePath.substr(0, cut + 1);
}

HANDLE CreateAlways(const std::string& path, DWORD attributes) {
    return CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, attributes, nullptr);
}

// Windows refuses to replace a hidden or system file (an earlier installation's, hidden by the
// user) with a plain one: CREATE_ALWAYS then fails with ERROR_ACCESS_DENIED unless the call asks
// for the same attributes (the CreateFile page, "Files"). Wine replaces it all the same.
HANDLE CreateReplacing(const std::string& path) {
    HANDLE file = CreateAlways(path, FILE_ATTRIBUTE_NORMAL);
    if (file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_ACCESS_DENIED) return file;
    const DWORD kMatched = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
    DWORD existing = GetFileAttributesA(path.c_str());
    if (existing == INVALID_FILE_ATTRIBUTES || (existing & FILE_ATTRIBUTE_DIRECTORY) || !(existing & kMatched)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    return CreateAlways(path, existing & kMatched);
}

void WriteResourceFile(HMODULE module, const std::string& base, const std::string& resourceName,
                       const std::string& relativePath, const std::function<void()>& between) {
    TResourceData resource(module, resourceName);
    std::string folder = FolderPart(relativePath);
    if (!folder.empty()) CreateFolderWithParents(base + folder);

    std::string path = base + relativePath;
    ScopedHandle file(CreateReplacing(path));
    if (!file.Valid()) throw SetupError(FormatMessageText("Cannot create file \"%s\"", path));
    // Straight from the mapped resource, in pieces. A full disk under Wine takes part of a write
    // and still reports success, so the count decides.
    for (DWORD done = 0; done < resource.Size();) {
        DWORD piece = static_cast<DWORD>(std::min<size_t>(resource.Size() - done, kWritePieceBytes));
        DWORD written = 0;
        if (!WriteFile(file.Get(), resource.Data() + done, piece, &written, nullptr) || written != piece) {
            throw SetupError(FormatMessageText("Cannot write file \"%s\"", path));
        }
        done += piece;
        if (between) between();
    }
    // Where writes are deferred (a network share), a write error shows only when the file is closed.
    if (!file.Close()) throw SetupError(FormatMessageText("Cannot write file \"%s\"", path));
}

}  // namespace

bool ExtractResourceFile(HMODULE module, const std::string& base, const std::string& resourceName,
                         const std::string& relativePath, const std::function<void()>& between) {
    try {
        WriteResourceFile(module, base, resourceName, relativePath, between);
        return true;
    } catch (const std::exception&) {
        return false;  // the caller reports the failed copy in its own words
    }
}

bool ExtractAllFiles(HMODULE module, const std::string& target, TGauge& gauge) {
    std::string base = FileInFolder(target, "");
    bool result = true;
    TStringList list;
    try {
        LoadManifest(module, "file_lst", list);
        gauge.SetProgress(0);
        gauge.SetMaxValue(list.Count() - 1);
        size_t files = static_cast<size_t>(list.Count() - 1);
        // The system is answered between the pieces of a large file too, as the gauge does at each file.
        auto answer = [] { Application.AnswerSentMessages("piece"); };
        if (files > kMaxCount) throw SetupError("Range check error");
        for (size_t i = 0; i < files; ++i) {
            const std::string& line = list.Strings(static_cast<int>(i));
            if (line.size() > kMaxCount) throw SetupError("Range check error");
            if (!ExtractResourceFile(module, base, ResourceNameFor(line), line, answer)) {
                result = false;
                break;
            }
            gauge.SetProgress(gauge.Progress() + 1);
        }
        // The manifest lists itself; its copy is no part of the installation.
        DeleteFileA((base + "file.lst").c_str());
    } catch (const std::exception&) {
        result = false;
    }
    return result;
}

bool ExtractAllFiles(const std::string& target, TGauge& gauge) { return ExtractAllFiles(OwnModule(), target, gauge); }
