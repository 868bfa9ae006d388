#include "tools/Extract.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "tools/Error.h"
#include "tools/Manifest.h"
#include "tools/Scoped.h"
#include "tools/StringList.h"
#include "tools/TargetPath.h"
#include "ui/Application.h"
#include "ui/Control.h"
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

// A file that replaces an earlier one is written beside it under this name: a write cut short
// leaves no broken file under the name the application opens.
const char kPartSuffix[] = ".t42part";

const DWORD kKeptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;

// What stands under a file's name before it is written.
struct TEarlierFile {
    bool exists = false;
    DWORD keptAttributes = 0;  // taken over by the new file: one hidden by the user stays hidden
};

// An earlier file that could not be written over is refused here, before anything is written:
// read-only, held open by another program, or without the right to it, as creating over it would
// be refused.
TEarlierFile EarlierFile(const std::string& path) {
    DWORD existing = GetFileAttributesA(path.c_str());
    if (existing == INVALID_FILE_ATTRIBUTES) return {};
    if (existing & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) {
        throw SetupError(FormatMessageText("Cannot replace file \"%s\"", path));
    }
    ScopedHandle earlier(
        CreateFileA(path.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!earlier.Valid()) throw SetupError(FormatMessageText("Cannot replace file \"%s\"", path));
    return {true, existing & kKeptAttributes};
}

// One file being written. Over an earlier file it is written under its temporary name until
// Commit moves it over the final name; ended otherwise, it removes the temporary file and leaves
// the earlier one as it was. A name nothing stands under is written directly, created new, so
// nothing can be lost there; ended otherwise, the file is removed again, and the name stays free.
class TFileWrite {
public:
    TFileWrite(const TResourceData& resource, std::string path) : resource_(resource), path_(std::move(path)) {
        // Created new first: where nothing stands under the name (a first installation), that is
        // the file system's only look for the name; Wine looks through the whole folder for a
        // name that does not exist, whatever its case.
        written_ = path_;
        file_ = ScopedHandle(CreateFileA(written_.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                         FILE_ATTRIBUTE_NORMAL, nullptr));
        if (file_.Valid()) return;
        TEarlierFile earlier = EarlierFile(path_);
        if (!earlier.exists) throw SetupError(FormatMessageText("Cannot create file \"%s\"", path_));
        replacing_ = true;
        written_ = path_ + kPartSuffix;
        DWORD attributes = earlier.keptAttributes ? earlier.keptAttributes : FILE_ATTRIBUTE_NORMAL;
        file_ = ScopedHandle(CreateAlways(written_, attributes));
        if (!file_.Valid() && GetLastError() == ERROR_ACCESS_DENIED) {
            // A temporary file left by a run that was ended mid-write and given hidden or system
            // attributes: created over only with the same ones, so it goes first.
            SetFileAttributesA(written_.c_str(), FILE_ATTRIBUTE_NORMAL);
            DeleteFileA(written_.c_str());
            file_ = ScopedHandle(CreateAlways(written_, attributes));
        }
        if (!file_.Valid()) throw SetupError(FormatMessageText("Cannot create file \"%s\"", path_));
    }
    TFileWrite(const TFileWrite&) = delete;
    TFileWrite& operator=(const TFileWrite&) = delete;
    ~TFileWrite() { Abandon(); }

    bool Written() const { return done_ == resource_.Size(); }
    bool Committed() const { return committed_; }
    bool Abandoned() const { return abandoned_; }

    // Straight from the mapped resource. A full disk under Wine takes part of a write and still
    // reports success, so the count decides.
    void WritePiece() {
        DWORD piece = static_cast<DWORD>(std::min<size_t>(resource_.Size() - done_, kWritePieceBytes));
        DWORD written = 0;
        if (!WriteFile(file_.Get(), resource_.Data() + done_, piece, &written, nullptr) || written != piece) {
            throw SetupError(FormatMessageText("Cannot write file \"%s\"", path_));
        }
        done_ += piece;
    }

    void Commit() {
        // Where writes are deferred (a network share), a write error shows only when the file is closed.
        if (!file_.Close()) throw SetupError(FormatMessageText("Cannot write file \"%s\"", path_));
        if (replacing_ && !MoveFileExW(Widen(written_).c_str(), Widen(path_).c_str(), MOVEFILE_REPLACE_EXISTING)) {
            throw SetupError(FormatMessageText("Cannot replace file \"%s\"", path_));
        }
        committed_ = true;
    }

    void Abandon() {
        if (committed_ || abandoned_) return;
        abandoned_ = true;
        (void)file_.Close();
        DeleteFileA(written_.c_str());
    }

    // The rest of the file without answering anyone, then its final name.
    void Finish() {
        try {
            while (!Written()) WritePiece();
            Commit();
        } catch (const std::exception&) {
            Abandon();
        }
    }

private:
    const TResourceData& resource_;
    std::string path_;
    bool replacing_ = false;  // an earlier file stands under the name
    std::string written_;     // the temporary name when replacing, else the final one
    ScopedHandle file_;
    DWORD done_ = 0;
    bool committed_ = false;
    bool abandoned_ = false;
};

// The file being written while the system is answered between its pieces, and whether the
// extraction is to stop before the next file.
TFileWrite* current = nullptr;
bool stopRequested = false;

class TCurrentWrite {
public:
    explicit TCurrentWrite(TFileWrite& write) : previous_(std::exchange(current, &write)) {}
    TCurrentWrite(const TCurrentWrite&) = delete;
    TCurrentWrite& operator=(const TCurrentWrite&) = delete;
    ~TCurrentWrite() { current = previous_; }

private:
    TFileWrite* previous_;
};

void WriteResourceFile(HMODULE module, const std::string& base, const std::string& resourceName,
                       const std::string& relativePath, const std::function<void()>& between) {
    TResourceData resource(module, resourceName);
    std::string folder = FolderPart(relativePath);
    if (!folder.empty()) CreateFolderWithParents(base + folder);

    TFileWrite write(resource, base + relativePath);
    TCurrentWrite making(write);
    while (!write.Written()) {
        write.WritePiece();
        if (between) between();
        // Finished meanwhile, at the end of the session, or given up there.
        if (write.Committed()) return;
        if (write.Abandoned()) throw SetupError("Extraction stopped");
    }
    write.Commit();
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
        stopRequested = false;
        for (size_t i = 0; i < files; ++i) {
            if (stopRequested) {
                result = false;
                break;
            }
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

void StopExtractionAfterThisFile() {
    stopRequested = true;
    if (current) current->Finish();
}

bool ExtractAllFiles(const std::string& target, TGauge& gauge) { return ExtractAllFiles(OwnModule(), target, gauge); }
