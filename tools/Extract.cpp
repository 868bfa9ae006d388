#include "tools/Extract.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "tools/Error.h"
#include "tools/Install.h"
#include "tools/Manifest.h"
#include "tools/Scoped.h"
#include "tools/TargetPath.h"
#include "ui/Application.h"
#include "ui/Gauge.h"

namespace {

bool IsFolder(const std::string& path) {
    DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Makes folder and every missing parent, outermost first; stops at the first that cannot be
// made. Whatever is missing then shows up when the file is created.
void CreateFolderWithParents(const std::string& folder) {
    std::vector<std::string> missing;
    std::string dir = folder;
    while (!dir.empty() && (dir.back() == '\\' || dir.back() == '/')) dir.pop_back();
    while (!dir.empty() && dir.back() != ':' && !IsFolder(dir)) {
        missing.push_back(dir);
        size_t cut = dir.find_last_of("\\/");
        if (cut == std::string::npos) break;
        dir.erase(cut);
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

// One resource written to a file created new at path; false, with no file left, when it could
// not be written whole.
bool WriteNewFile(const TResourceData& resource, const std::string& path, DWORD attributes,
                  const std::function<void()>& between) {
    ScopedHandle file(
        CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW, attributes, nullptr));
    if (!file.Valid()) return false;
    bool whole = true;
    for (DWORD done = 0; whole && done < resource.Size();) {
        DWORD piece = static_cast<DWORD>(std::min<size_t>(resource.Size() - done, kWritePieceBytes));
        DWORD written = 0;
        // A full disk under Wine takes part of a write and still reports success: the count decides.
        whole = WriteFile(file.Get(), resource.Data() + done, piece, &written, nullptr) && written == piece;
        done += piece;
        if (whole && between) between();
    }
    // Where writes are deferred (a network share), a write error shows only when the file is closed.
    whole = file.Close() && whole;
    if (!whole) DeleteFileA(path.c_str());
    return whole;
}

}  // namespace

bool ExtractResourceFile(HMODULE module, const std::string& base, const std::string& resourceName,
                         const std::string& relativePath, const std::function<void()>& between) {
    try {
        TResourceData resource(module, resourceName);
        std::string folder = FolderPart(relativePath);
        if (!folder.empty()) CreateFolderWithParents(base + folder);
        const std::string path = base + relativePath;
        // An earlier file stays beside its name until the new one is whole, and comes back otherwise.
        const std::string aside = path + kUndoSuffix;
        DWORD earlier = GetFileAttributesA(path.c_str());
        if (earlier == INVALID_FILE_ATTRIBUTES) return WriteNewFile(resource, path, FILE_ATTRIBUTE_NORMAL, between);
        if (earlier & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) return false;
        if (!MoveFileA(path.c_str(), aside.c_str())) return false;
        DWORD kept = earlier & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
        if (!WriteNewFile(resource, path, kept ? kept : FILE_ATTRIBUTE_NORMAL, between)) {
            MoveFileA(aside.c_str(), path.c_str());
            return false;
        }
        DeleteFileA(aside.c_str());
        return true;
    } catch (const std::exception&) {
        return false;  // the caller reports the failed copy in its own words
    }
}

bool ExtractAllFiles(HMODULE module, const std::string& target, TGauge& gauge) {
    try {
        TInstallPlan plan = PlanInstallation(module, target, kNoLanguageRules, HKEY_CURRENT_USER, "");
        plan.makesTarget = false;
        plan.folders.erase(
            std::remove_if(plan.folders.begin(), plan.folders.end(),
                           [&](const std::string& folder) { return folder.size() <= plan.target.size(); }),
            plan.folders.end());
        TInstallCallbacks callbacks;
        callbacks.start = [&gauge](int files) {
            gauge.SetProgress(0);
            gauge.SetMaxValue(files);
        };
        callbacks.fileDone = [&gauge] { gauge.SetProgress(gauge.Progress() + 1); };
        // The system is answered between the pieces of a large file too, as the gauge does at each file.
        callbacks.answer = [](const char* step) { Application.AnswerSentMessages(step); };
        return RunInstallation(plan, callbacks) == TInstallOutcome::kSucceeded;
    } catch (const std::exception&) {
        return false;
    }
}

bool ExtractAllFiles(const std::string& target, TGauge& gauge) { return ExtractAllFiles(OwnModule(), target, gauge); }
