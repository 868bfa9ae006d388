#include "tools/Install.h"

#include <algorithm>
#include <map>
#include <set>
#include <utility>

#include "tools/Error.h"
#include "tools/Extract.h"
#include "tools/LanguageVariant.h"
#include "tools/Manifest.h"
#include "tools/Scoped.h"
#include "tools/StringList.h"
#include "tools/System.h"
#include "tools/TargetPath.h"
#include "ui/Control.h"

const char kUndoSuffix[] = ".t42undo";
const char kDeleteSuffix[] = ".t42del";
const char kJournalName[] = "~t42setup.undo";
const char kCommittedName[] = "~t42setup.done";

namespace {

// The installed application opens its files through single-byte calls: a full path has at most
// MAX_PATH - 1 characters, and a folder that CreateDirectoryA makes at most MAX_PATH - 13 (room
// for an 8.3 name is kept).
const size_t kLongestFilePath = MAX_PATH - 1;
const size_t kLongestFolderPath = MAX_PATH - 13;
const size_t kLongestSuffix = sizeof(kUndoSuffix) - 1;
const size_t kMaxCount = 65535;
const char kManifestCopy[] = "file.lst";  // the manifest lists itself
const size_t kMostHeldAside = 512;         // earlier files kept open to the end

// Names of this payload are ASCII, and the file system compares them without regard to case.
std::string Folded(std::string name) {
    for (char& c : name) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return name;
}

bool SameName(const std::string& a, const std::string& b) { return Folded(a) == Folded(b); }

std::string FolderOf(const std::string& relative) {
    size_t cut = relative.find_last_of('\\');
    return cut == std::string::npos ? std::string() : relative.substr(0, cut);
}

std::string Full(const std::string& target, const std::string& relative) { return FileInFolder(target, relative); }

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

bool IsFolder(const std::string& path) {
    DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// A file of this installation, or a leftover of one, goes; its attributes do not stop that.
bool DeleteIfThere(const std::string& path) {
    DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return true;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return false;
    if (attributes & FILE_ATTRIBUTE_READONLY) SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    return DeleteFileA(path.c_str()) || !Exists(path);
}

// Renames the file open as handle (with DELETE access) to path, a full path with no file under it.
bool RenameOpenFile(HANDLE handle, const std::string& path) {
    const std::wstring name = Widen(path);
    std::vector<BYTE> buffer(sizeof(FILE_RENAME_INFO) + name.size() * sizeof(wchar_t));
    auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    rename->ReplaceIfExists = FALSE;
    rename->RootDirectory = nullptr;
    rename->FileNameLength = static_cast<DWORD>(name.size() * sizeof(wchar_t));
    std::copy(name.begin(), name.end(), rename->FileName);
    rename->FileName[name.size()] = L'\0';
    return SetFileInformationByHandle(handle, FileRenameInfo, rename, static_cast<DWORD>(buffer.size())) != FALSE;
}

// Renames the file at from to to, a full path with no file under it, through a handle of its own
// (open for deletion with every sharing, so it stays open to other programs as it was): each name
// is looked up once, where a rename by the names looks the new one up twice and asks the old
// one's attributes. The handle is kept in opened where given, to delete the file through it.
bool RenameFile(const std::string& from, const std::string& to, ScopedHandle* opened = nullptr) {
    ScopedHandle file(CreateFileA(from.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, 0, nullptr));
    if (!file.Valid() || !RenameOpenFile(file.Get(), to)) return false;
    if (opened) *opened = std::move(file);
    return true;
}

// Deletes the file open as handle (with DELETE access) as the handle closes; false when it stays.
bool DeleteOpenFile(ScopedHandle& handle) {
    if (!handle.Valid()) return false;
    FILE_DISPOSITION_INFO disposition = {TRUE};
    const bool marked =
        SetFileInformationByHandle(handle.Get(), FileDispositionInfo, &disposition, sizeof disposition) != FALSE;
    (void)handle.Close();
    return marked;
}

// What one listing of a folder holds, by folded name: looked up in memory, where asking the
// file system for each name would read the whole folder each time under Wine.
struct TListedFile {
    std::string name;
    DWORD attributes = 0;
    ULONGLONG size = 0;
};
using TListing = std::map<std::string, TListedFile>;

TListing ListFolder(const std::string& folder) {
    TListing listing;
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA(FileInFolder(folder, "*").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) return listing;
    do {
        TListedFile& file = listing[Folded(found.cFileName)];
        file.name = found.cFileName;
        file.attributes = found.dwFileAttributes;
        file.size = (static_cast<ULONGLONG>(found.nFileSizeHigh) << 32) | found.nFileSizeLow;
    } while (FindNextFileA(find, &found));
    FindClose(find);
    return listing;
}

// The missing folders of path, outermost first; stops at a root.
void AddMissingFolders(std::string path, std::vector<std::string>& folders, std::set<std::string>& seen) {
    std::vector<std::string> missing;
    while (!path.empty() && path.back() != ':' && !(path.size() == 3 && path[1] == ':')) {
        if (seen.count(Folded(path)) || IsFolder(path)) break;
        missing.push_back(path);
        size_t cut = path.find_last_of('\\');
        if (cut == std::string::npos || cut < 2) break;
        path.erase(path.size() > 3 && cut == 2 ? 3 : cut);
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        seen.insert(Folded(*it));
        folders.push_back(*it);
    }
}

std::string WithoutTrailingSeparator(std::string target) {
    while (target.size() > 3 && target.back() == '\\') target.pop_back();
    return target;
}

}  // namespace

namespace {

// Reads the target as it stands for the plan's names and folders, and the locale value.
void Survey(TInstallPlan& plan) {
    if (plan.language == 0 || plan.language == 1) LanguageRules(plan.language, plan.deletes, plan.renames);

    // Every name once, in the order the installation first touches it.
    std::vector<std::string> names;
    std::set<std::string> seen;
    auto add = [&](const std::string& relative) {
        if (seen.insert(Folded(relative)).second) names.push_back(relative);
    };
    for (const TPlannedFile& file : plan.files) add(file.relative);
    // The copy of the manifest is deleted at the end, whether the manifest lists it or not.
    if (plan.writesPayload && plan.manifestLines > 0) add(kManifestCopy);
    for (const std::string& name : plan.deletes) add(name);
    for (const auto& [from, to] : plan.renames) {
        add(from);
        add(to);
    }
    // Each folder is read once, and only where its parent's listing holds it as a folder: a
    // folder that is not there costs no look-up.
    std::map<std::string, TListing> listings;  // by folded folder, relative
    std::function<const TListing*(const std::string&)> listingOf = [&](const std::string& folder) -> const TListing* {
        auto known = listings.find(Folded(folder));
        if (known != listings.end()) return &known->second;
        if (!folder.empty()) {
            const TListing* parent = listingOf(FolderOf(folder));
            const std::string leaf = folder.substr(FolderOf(folder).empty() ? 0 : FolderOf(folder).size() + 1);
            auto entry = parent->find(Folded(leaf));
            if (entry == parent->end() || !(entry->second.attributes & FILE_ATTRIBUTE_DIRECTORY)) {
                return &listings.emplace(Folded(folder), TListing()).first->second;
            }
        }
        return &listings.emplace(Folded(folder), ListFolder(Full(plan.target, folder))).first->second;
    };
    for (const std::string& relative : names) {
        const std::string folder = FolderOf(relative);
        const TListing& listing = *listingOf(folder);
        TTouchedName name;
        name.relative = relative;
        const std::string leaf = relative.substr(folder.empty() ? 0 : folder.size() + 1);
        auto found = listing.find(Folded(leaf));
        if (found != listing.end()) {
            name.existed = true;
            name.folder = (found->second.attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
            name.onDisk = folder.empty() ? found->second.name : folder + "\\" + found->second.name;
            name.attributes = found->second.attributes;
            name.size = found->second.size;
        }
        name.leftover =
            listing.count(Folded(leaf + kUndoSuffix)) > 0 || listing.count(Folded(leaf + kDeleteSuffix)) > 0;
        plan.touched.push_back(std::move(name));
    }

    // A journal that the recovery could not finish: a new one would take its place.
    const TListing& top = *listingOf("");
    plan.journalLeft = top.count(Folded(kJournalName)) > 0 || top.count(Folded(kCommittedName)) > 0;

    // The folders to make: the target's missing parents, then the payload's missing folders,
    // each after its parent, as the listings found them.
    std::set<std::string> made;
    // The target's own listing holds "." where the target stands: nothing of it to make.
    if (plan.makesTarget && !top.count(".")) AddMissingFolders(plan.target, plan.folders, made);
    for (const TPlannedFile& file : plan.files) {
        std::vector<std::string> missing;
        for (std::string folder = FolderOf(file.relative); !folder.empty(); folder = FolderOf(folder)) {
            const TListing& parent = *listingOf(FolderOf(folder));
            const std::string leaf = folder.substr(FolderOf(folder).empty() ? 0 : FolderOf(folder).size() + 1);
            auto entry = parent.find(Folded(leaf));
            if (entry != parent.end() && (entry->second.attributes & FILE_ATTRIBUTE_DIRECTORY)) break;
            missing.push_back(folder);
        }
        for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
            if (made.insert(Folded(*it)).second) plan.folders.push_back(Full(plan.target, *it));
        }
    }

    if (plan.language == 1) {
        plan.writesLocale = true;
        ScopedRegKey key;
        plan.localesKeyExisted = key.Open(plan.userRoot, plan.localesKey.c_str(), KEY_QUERY_VALUE);
        DWORD type = 0, size = 0;
        const std::string value = Full(plan.target, "tekon42.exe");
        if (plan.localesKeyExisted &&
            RegQueryValueExA(key.Get(), value.c_str(), nullptr, &type, nullptr, &size) == ERROR_SUCCESS) {
            std::string data(size, '\0');
            if (RegQueryValueExA(key.Get(), value.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(data.data()),
                                 &size) == ERROR_SUCCESS) {
                plan.localeExisted = true;
                plan.localeType = type;
                data.resize(size);
                plan.localeBefore = data;
            }
        }
    }
}

TInstallPlan EmptyPlan(const std::string& target, int language, HKEY userRoot, const std::string& localesKey) {
    TInstallPlan plan;
    plan.target = WithoutTrailingSeparator(target);
    plan.language = language;
    plan.userRoot = userRoot;
    plan.localesKey = localesKey;
    return plan;
}

}  // namespace

TInstallPlan PlanInstallation(HMODULE module, const std::string& target, int language, HKEY userRoot,
                              const std::string& localesKey, const std::function<void()>& between) {
    TInstallPlan plan = EmptyPlan(target, language, userRoot, localesKey);
    plan.module = module;
    plan.writesPayload = true;
    TStringList list;
    try {
        LoadManifest(module, "file_lst", list);
        plan.manifestRead = true;
        plan.manifestLines = list.Count();
    } catch (const std::exception&) {
        // The copy fails on it, as designed; the plan then writes nothing.
    }
    for (int i = 0; i + 1 < list.Count(); ++i) {
        TPlannedFile file{list.Strings(i), ResourceNameFor(list.Strings(i)), 0};
        try {
            file.size = TResourceData(module, file.resource).Size();
        } catch (const std::exception&) {
            file.resource.clear();  // the copy stops at this file
        }
        plan.files.push_back(std::move(file));
        if (between && i % 512 == 511) between();
    }
    Survey(plan);
    return plan;
}

TInstallPlan PlanLanguageRules(const std::string& target, int language, HKEY userRoot, const std::string& localesKey) {
    TInstallPlan plan = EmptyPlan(target, language, userRoot, localesKey);
    plan.makesTarget = false;
    Survey(plan);
    return plan;
}

size_t LongestPlannedPath(const TInstallPlan& plan) {
    size_t longest = Full(plan.target, kJournalName).size();
    for (const TTouchedName& name : plan.touched) {
        longest = std::max(longest, Full(plan.target, name.relative).size() + kLongestSuffix);
    }
    return longest;
}

size_t LongestTargetThatFits(const TInstallPlan& plan) {
    // A target of N characters gives N + 1 + the name's length, and folders are limited further.
    size_t fits = kLongestFilePath - 1 - (sizeof(kJournalName) - 1);
    for (const TTouchedName& name : plan.touched) {
        size_t need = name.relative.size() + kLongestSuffix;
        fits = need + 1 >= kLongestFilePath ? 0 : std::min(fits, kLongestFilePath - 1 - need);
        const std::string folder = FolderOf(name.relative);
        if (!folder.empty()) {
            fits = folder.size() + 1 >= kLongestFolderPath ? 0 : std::min(fits, kLongestFolderPath - 1 - folder.size());
        }
    }
    return fits;
}

bool PlanFitsPathLimits(const TInstallPlan& plan) {
    if (LongestPlannedPath(plan) > kLongestFilePath) return false;
    for (const std::string& folder : plan.folders) {
        if (folder.size() > kLongestFolderPath) return false;
    }
    for (const TPlannedFile& file : plan.files) {
        const std::string folder = FolderOf(file.relative);
        if (!folder.empty() && Full(plan.target, folder).size() > kLongestFolderPath) return false;
    }
    return true;
}

ULONGLONG PlannedBytesOnDisk(const TInstallPlan& plan, ULONGLONG cluster) {
    if (cluster == 0) cluster = 1;
    auto rounded = [cluster](ULONGLONG size) { return (size + cluster - 1) / cluster * cluster; };
    // The journal: a line a name.
    ULONGLONG journal = 64;
    for (const TTouchedName& name : plan.touched) journal += 2 * name.relative.size() + 8;
    ULONGLONG bytes = rounded(journal);
    for (const TPlannedFile& file : plan.files) bytes += rounded(file.size);
    return bytes;
}

namespace {

// Why the installation stops: thrown between its steps, caught once in RunInstallation.
struct TStop {
    TInstallOutcome outcome;
};

// What the undo reads: from the plan, or from the journal of a run that was killed.
struct TUndoRecord {
    std::string target;
    std::vector<TTouchedName> touched;
    std::vector<std::string> foldersMade;  // absolute, outermost first
    bool writesLocale = false;
    bool localesKeyExisted = false;
    bool localeExisted = false;
    DWORD localeType = REG_SZ;
    std::string localeBefore;
};

std::string Hex(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char c : bytes) {
        hex += digits[c >> 4];
        hex += digits[c & 15];
    }
    return hex;
}

std::string Unhex(const std::string& hex) {
    auto value = [](char c) { return c <= '9' ? c - '0' : c - 'a' + 10; };
    std::string bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes += static_cast<char>(value(hex[i]) << 4 | value(hex[i + 1]));
    return bytes;
}

// The journal, a text of lines "kind|field|...": the names in it are relative to the target, and
// the folders it made are the target, its parents or folders below it.
std::string JournalText(const TUndoRecord& record) {
    std::string text = "t42setup journal 1\r\n";
    text += "locale|" + std::to_string(record.writesLocale) + "|" + std::to_string(record.localesKeyExisted) + "|" +
            std::to_string(record.localeExisted) + "|" + std::to_string(record.localeType) + "|" +
            Hex(record.localeBefore) + "\r\n";
    // Folders below the target by their names in it, so the journal holds wherever the target is.
    const std::string below = Folded(FileInFolder(record.target, ""));
    for (const std::string& folder : record.foldersMade) {
        if (Folded(folder).compare(0, below.size(), below) == 0 && folder.size() > below.size()) {
            text += "subfolder|" + folder.substr(below.size()) + "\r\n";
        } else {
            text += "folder|" + folder + "\r\n";
        }
    }
    for (const TTouchedName& name : record.touched) {
        text += "name|" + std::to_string(name.existed) + "|" + name.relative + "|" + name.onDisk + "\r\n";
    }
    return text;
}

std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> fields;
    for (size_t start = 0;;) {
        size_t bar = line.find('|', start);
        fields.push_back(line.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
        if (bar == std::string::npos) return fields;
        start = bar + 1;
    }
}

// A name that stays inside the target: relative, without a drive, a stream or a ".." part.
bool InsideTarget(const std::string& relative) {
    if (relative.empty() || relative.front() == '\\' || relative.find_first_of(":/") != std::string::npos) {
        return false;
    }
    for (size_t start = 0;;) {
        size_t end = relative.find('\\', start);
        std::string part = relative.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (part.empty() || part == "." || part == "..") return false;
        if (end == std::string::npos) return true;
        start = end + 1;
    }
}

// folder is the target, one of its parents, or a folder below it.
bool OnTargetsLine(const std::string& folder, const std::string& target) {
    const std::string a = Folded(folder), b = Folded(target);
    auto under = [](const std::string& inner, const std::string& outer) {
        return inner.size() > outer.size() && inner.compare(0, outer.size(), outer) == 0 &&
               (outer.back() == '\\' || inner[outer.size()] == '\\');
    };
    return a == b || under(a, b) || under(b, a);
}

bool ReadJournal(const std::string& path, const std::string& target, TUndoRecord& record) {
    ScopedHandle file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
    LARGE_INTEGER size{};
    if (!file.Valid() || !GetFileSizeEx(file.Get(), &size) || size.QuadPart > (256 << 20)) return false;
    std::string text(static_cast<size_t>(size.QuadPart), '\0');
    DWORD read = 0;
    if (!ReadFile(file.Get(), text.data(), static_cast<DWORD>(text.size()), &read, nullptr)) return false;
    text.resize(read);
    record.target = target;
    for (size_t start = 0, end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
        std::vector<std::string> fields = Fields(text.substr(start, end - start));
        if (fields[0] == "locale" && fields.size() == 6) {
            record.writesLocale = fields[1] == "1";
            record.localesKeyExisted = fields[2] == "1";
            record.localeExisted = fields[3] == "1";
            record.localeType = 0;
            for (char digit : fields[4]) record.localeType = record.localeType * 10 + static_cast<DWORD>(digit - '0');
            record.localeBefore = Unhex(fields[5]);
        } else if (fields[0] == "folder" && fields.size() == 2 && OnTargetsLine(fields[1], target)) {
            record.foldersMade.push_back(fields[1]);
        } else if (fields[0] == "subfolder" && fields.size() == 2 && InsideTarget(fields[1])) {
            record.foldersMade.push_back(Full(target, fields[1]));
        } else if (fields[0] == "name" && fields.size() == 4 && InsideTarget(fields[2]) &&
                   (fields[3].empty() || SameName(fields[2], fields[3]))) {
            TTouchedName name;
            name.existed = fields[1] == "1";
            name.relative = fields[2];
            name.onDisk = fields[3].empty() ? fields[2] : fields[3];
            record.touched.push_back(std::move(name));
        }
    }
    return true;
}

// No folder from the target down to relative's is a link (a junction, a symbolic link): the undo
// never acts through one.
class TLinkGuard {
public:
    explicit TLinkGuard(std::string target) : target_(std::move(target)) {}
    bool Safe(const std::string& relative) {
        std::string folder = FolderOf(relative);
        for (;;) {
            auto known = safe_.find(Folded(folder));
            bool ok;
            if (known != safe_.end()) {
                ok = known->second;
            } else {
                DWORD attributes = GetFileAttributesA(Full(target_, folder).c_str());
                ok = attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT);
                safe_[Folded(folder)] = ok;
            }
            if (!ok) return false;
            if (folder.empty()) return true;
            folder = FolderOf(folder);
        }
    }

private:
    std::string target_;
    std::map<std::string, bool> safe_;
};

bool RestoreLocale(const TUndoRecord& record, HKEY userRoot, const std::string& localesKey) {
    if (!record.writesLocale) return true;
    const std::string value = Full(record.target, "tekon42.exe");
    ScopedRegKey key;
    if (!key.Open(userRoot, localesKey.c_str(), KEY_QUERY_VALUE | KEY_SET_VALUE)) return !record.localeExisted;
    bool restored;
    if (record.localeExisted) {
        restored = RegSetValueExA(key.Get(), value.c_str(), 0, record.localeType,
                                  reinterpret_cast<const BYTE*>(record.localeBefore.data()),
                                  static_cast<DWORD>(record.localeBefore.size())) == ERROR_SUCCESS;
    } else {
        LONG result = RegDeleteValueA(key.Get(), value.c_str());
        restored = result == ERROR_SUCCESS || result == ERROR_FILE_NOT_FOUND;
    }
    if (!record.localesKeyExisted) {
        // The key made for the value goes with it, where nothing else was put in it meanwhile: its
        // existence alone makes the application look no further.
        DWORD values = 0, subkeys = 0;
        if (RegQueryInfoKeyA(key.Get(), nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values, nullptr,
                             nullptr, nullptr, nullptr) == ERROR_SUCCESS &&
            values == 0 && subkeys == 0) {
            key = ScopedRegKey();
            RegDeleteKeyA(userRoot, localesKey.c_str());
        }
    }
    return restored;
}

// Puts back what record names: each name gets what stood under it (the earlier file, renamed
// back from beside it), or nothing; the locale value as it stood; the folders made go. With
// movedAside and ours (the running installation's own memory), only the names it moved are
// renamed back and only its own files deleted; without (a journal), every name whose earlier file
// stands beside it is renamed back, and whatever stands under a name that had none goes. True
// when all is back.
bool PutBack(const TUndoRecord& record, HKEY userRoot, const std::string& localesKey,
             const std::vector<bool>* movedAside, const std::vector<bool>* ours, const std::vector<bool>* deleteLeft) {
    bool complete = true;
    TLinkGuard links(record.target);
    for (size_t i = record.touched.size(); i-- > 0;) {
        const TTouchedName& name = record.touched[i];
        if (!links.Safe(name.relative)) {
            complete = false;
            continue;
        }
        const std::string path = Full(record.target, name.relative);
        // The single-byte calls make nothing under a name this long (and Wine answers them for
        // some other name).
        if (path.size() >= MAX_PATH) continue;
        const std::string aside = path + kUndoSuffix;
        if (!deleteLeft || (*deleteLeft)[i]) complete &= DeleteIfThere(path + kDeleteSuffix);
        if (!name.existed) {
            // A file that appeared under the name meanwhile is not the installation's.
            if (!ours || (*ours)[i]) complete &= DeleteIfThere(path);
            continue;
        }
        bool moved = movedAside ? (*movedAside)[i] : Exists(aside);
        if (!moved) continue;  // the earlier file never left its name
        if (!ours || (*ours)[i]) complete &= DeleteIfThere(path);
        complete &= MoveFileA(aside.c_str(), Full(record.target, name.onDisk).c_str()) != FALSE;
    }
    complete &= RestoreLocale(record, userRoot, localesKey);
    if (!complete) return false;  // the journal stays for the next run
    DeleteIfThere(Full(record.target, kJournalName));
    DeleteIfThere(Full(record.target, kCommittedName));
    for (auto it = record.foldersMade.rbegin(); it != record.foldersMade.rend(); ++it) {
        RemoveDirectoryA(it->c_str());  // where the user put something in it meanwhile, it stays
    }
    return true;
}

// After success: the earlier files kept beside their names go, and the journal last; where one
// cannot go yet (a scanner has it open), the journal stays, and the next run into the folder
// clears what is left. With aside and deleteLeft (the running installation's own memory), only
// the names it put aside are asked for: asking for a name that is not there costs a read of the
// whole folder under Wine. Without (a journal), every name's.
void ClearAfterSuccess(const TUndoRecord& record, const std::vector<bool>* aside = nullptr,
                       const std::vector<bool>* deleteLeft = nullptr, std::vector<ScopedHandle>* asideOpen = nullptr) {
    bool cleared = true;
    for (size_t i = 0; i < record.touched.size(); ++i) {
        const std::string path = Full(record.target, record.touched[i].relative);
        if (path.size() >= MAX_PATH) continue;
        if (!aside) {
            cleared &= DeleteIfThere(path + kUndoSuffix);
        } else if ((*aside)[i] && !(asideOpen && DeleteOpenFile((*asideOpen)[i])) &&
                   !DeleteFileA((path + kUndoSuffix).c_str())) {
            cleared &= DeleteIfThere(path + kUndoSuffix);  // read-only, say
        }
        if (!deleteLeft || (*deleteLeft)[i]) cleared &= DeleteIfThere(path + kDeleteSuffix);
    }
    if (!cleared) return;
    DeleteIfThere(Full(record.target, kCommittedName));
    if (!aside) DeleteIfThere(Full(record.target, kJournalName));
}

// The one installation being applied.
class TRun {
public:
    TRun(const TInstallPlan& plan, const TInstallCallbacks& callbacks)
        : plan_(plan),
          callbacks_(callbacks),
          aside_(plan.touched.size()),
          asideOpen_(plan.touched.size()),
          ours_(plan.touched.size()),
          deleteLeft_(plan.touched.size()) {
        for (size_t i = 0; i < plan.touched.size(); ++i) index_[Folded(plan.touched[i].relative)] = i;
        renamedOnto_.resize(plan.touched.size());
        for (const auto& rename : plan.renames) renamedOnto_[Index(rename.second)] = true;
        record_.target = plan.target;
        record_.touched = plan.touched;
        record_.writesLocale = plan.writesLocale;
        record_.localesKeyExisted = plan.localesKeyExisted;
        record_.localeExisted = plan.localeExisted;
        record_.localeType = plan.localeType;
        record_.localeBefore = plan.localeBefore;
    }
    TRun(const TRun&) = delete;
    TRun& operator=(const TRun&) = delete;

    void Apply() {
        const bool payload = plan_.writesPayload && plan_.manifestRead;
        if (plan_.writesPayload && !payload) throw TStop{TInstallOutcome::kCopyFailed};
        // The gauge counts the manifest's lines but its last (a manifest without lines gives a
        // maximum the gauge refuses).
        auto start = [&] {
            if (payload && callbacks_.start) callbacks_.start(plan_.manifestLines - 1);
        };
        if (!plan_.makesTarget && !IsFolder(plan_.target)) {
            start();
            throw TStop{TInstallOutcome::kCopyFailed};
        }
        MakeTargetFolder();
        WriteJournal();
        if (payload) {
            start();
            MakeFolders();
            // The counters of the installed design are 16 bits wide: a manifest lists at most
            // 65535 files and a line has at most 65535 characters.
            if (plan_.files.size() > kMaxCount) throw TStop{TInstallOutcome::kCopyFailed};
            for (const TPlannedFile& file : plan_.files) {
                WriteOne(file);
                if (callbacks_.fileDone) callbacks_.fileDone();
                StopIfAsked();
            }
            // The manifest lists itself; its copy is no part of the installation.
            Delete(kManifestCopy, TInstallOutcome::kCopyFailed);
        }
        if (plan_.language == 0 || plan_.language == 1) {
            // All deletes come first: each new name is one that a delete has just freed, and a
            // rename never replaces a file.
            for (const std::string& name : plan_.deletes) Delete(name, TInstallOutcome::kVariantFailed);
            for (const auto& [from, to] : plan_.renames) Rename(from, to);
            if (plan_.writesLocale) WriteLocale();
            Answer("rules");
        }
        Commit();
    }

    // Everything back as it stood; once.
    void Undo() {
        if (undone_) return;
        undone_ = true;
        (void)file_.Close();
        (void)manifestCopy_.Close();
        (void)journal_.Close();  // the undo deletes it by its name once all is back
        for (ScopedHandle& earlier : asideOpen_) (void)earlier.Close();  // renamed back by their names
        // Files of the folder as it stood that a rule renamed (the rules alone, over an extracted
        // folder) go back to their names first.
        for (auto it = renamedEarlier_.rbegin(); it != renamedEarlier_.rend(); ++it) {
            const TTouchedName& from = plan_.touched[Index(it->first)];
            MoveFileA(Path(it->second).c_str(), Path(from.onDisk.empty() ? from.relative : from.onDisk).c_str());
        }
        PutBack(record_, plan_.userRoot, plan_.localesKey, &aside_, &ours_, &deleteLeft_);
    }

    void Stop() {
        stopped_ = true;
        Undo();
    }

private:
    void StopIfAsked() {
        if (stopped_) throw TStop{TInstallOutcome::kStopped};
    }

    void Answer(const char* step) {
        if (callbacks_.answer) callbacks_.answer(step);
        StopIfAsked();
    }

    // Every name the installation touches is in the plan.
    size_t Index(const std::string& relative) const { return index_.find(Folded(relative))->second; }
    std::string Path(const std::string& relative) const { return Full(plan_.target, relative); }

    // The target and its missing parents, before the journal that goes into it, which then names
    // every folder that the installation makes.
    void MakeTargetFolder() {
        for (const std::string& folder : plan_.folders) {
            if (!OnTargetsLine(folder, plan_.target) || folder.size() > plan_.target.size()) continue;
            if (!CreateDirectoryA(folder.c_str(), nullptr) && !IsFolder(folder)) {
                throw TStop{TInstallOutcome::kFolderFailed};
            }
            record_.foldersMade.push_back(folder);
        }
        if (!IsFolder(plan_.target)) throw TStop{TInstallOutcome::kFolderFailed};
        record_.foldersMade = plan_.folders;
    }

    void MakeFolders() {
        for (const std::string& folder : plan_.folders) {
            if (folder.size() <= plan_.target.size()) continue;
            if (!CreateDirectoryA(folder.c_str(), nullptr) && !IsFolder(folder)) {
                throw TStop{TInstallOutcome::kCopyFailed};
            }
        }
    }

    // Written whole before the first change it covers: a run killed after it leaves a journal that
    // names every change that may have happened (the system closes the handle of a killed program
    // and the file stays). Where the installation moves something that stood before, the journal
    // goes to the disk and is closed at once, so a write error shows before the first change.
    // Otherwise it stays open to the end, where it is deleted through its handle: a first
    // installation then asks the file system for its name once instead of twice.
    void WriteJournal() {
        const std::string text = JournalText(record_);
        const bool moves = MovesWhatStood();
        journal_ = ScopedHandle(CreateFileA(Path(kJournalName).c_str(), GENERIC_WRITE | (moves ? 0 : DELETE),
                                            FILE_SHARE_READ, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
        DWORD written = 0;
        if (!journal_.Valid() ||
            !WriteFile(journal_.Get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr) ||
            written != text.size() || (moves && (!FlushFileBuffers(journal_.Get()) || !journal_.Close()))) {
            (void)journal_.Close();
            throw TStop{TInstallOutcome::kCopyFailed};
        }
    }

    // The journal goes to the disk before the first change (one flush, a few milliseconds) where
    // the installation changes what stood before: an earlier file, or a locale value. A power cut
    // then leaves a journal that names every change. A first installation into a folder that
    // holds none of its names has nothing to lose: after a power cut without the journal, its
    // files are replaced whole by the next run, as an earlier installation's would be.
    bool MovesWhatStood() const {
        if (plan_.localeExisted) return true;
        for (const TTouchedName& name : plan_.touched) {
            if (name.existed) return true;
        }
        return false;
    }

    // The earlier file under relative's name goes beside it, where it stays until the end.
    bool MoveAside(size_t i) {
        const TTouchedName& name = plan_.touched[i];
        if (!name.existed || aside_[i]) return true;
        // A read-only file could be renamed, but Windows refuses to delete it, as the end would.
        if (name.folder || (name.attributes & FILE_ATTRIBUTE_READONLY)) return false;
        // Renamed through a handle that stays open to the end, where it deletes the file without
        // looking the name up again. A payload of many files keeps that many handles open at most;
        // the rest go by name.
        const std::string path = Path(name.relative);
        ScopedHandle earlier;
        if (!RenameFile(path, path + kUndoSuffix, &earlier)) return false;
        aside_[i] = true;
        if (heldAside_ < kMostHeldAside) {
            asideOpen_[i] = std::move(earlier);
            ++heldAside_;
        }
        return true;
    }

    void WriteOne(const TPlannedFile& file) {
        if (file.relative.size() > kMaxCount) throw TStop{TInstallOutcome::kCopyFailed};
        const size_t i = Index(file.relative);
        if (!MoveAside(i) || file.resource.empty()) throw TStop{TInstallOutcome::kCopyFailed};
        // One hidden or marked as a system file by the user stays so.
        DWORD kept = plan_.touched[i].attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
        // The manifest's copy goes at the end: it stays open until then and goes with its handle,
        // so its name is not looked up a second time (and a killed run leaves no copy behind).
        const bool manifestCopy = SameName(file.relative, kManifestCopy);
        try {
            TResourceData resource(plan_.module, file.resource);
            file_ = ScopedHandle(CreateFileA(
                Path(file.relative).c_str(), GENERIC_READ | GENERIC_WRITE | (manifestCopy ? DELETE : 0), 0, nullptr,
                CREATE_NEW, (kept ? kept : FILE_ATTRIBUTE_NORMAL) | (manifestCopy ? FILE_FLAG_DELETE_ON_CLOSE : 0),
                nullptr));
            if (!file_.Valid()) throw TStop{TInstallOutcome::kCopyFailed};
            ours_[i] = true;
            for (DWORD done = 0; done < resource.Size();) {
                DWORD piece = static_cast<DWORD>(std::min<size_t>(resource.Size() - done, kWritePieceBytes));
                DWORD written = 0;
                // A full disk under Wine takes part of a write and still reports success: the count decides.
                if (!WriteFile(file_.Get(), resource.Data() + done, piece, &written, nullptr) || written != piece) {
                    throw TStop{TInstallOutcome::kCopyFailed};
                }
                done += piece;
                Answer("piece");
            }
            if (resource.Size() == 0) Answer("piece");
        } catch (const SetupError&) {
            throw TStop{TInstallOutcome::kCopyFailed};  // the resource is missing
        }
        if (manifestCopy) {
            manifestCopy_ = std::move(file_);
            return;
        }
        // Where writes are deferred (a network share), a write error shows only when the file is closed.
        if (!file_.Close()) throw TStop{TInstallOutcome::kCopyFailed};
    }

    // A file deleted while a scanner or an indexer has it open (with delete sharing) keeps its
    // name until they let go, and the rename onto that name would fail: so it is renamed away
    // first, which frees the name at once. A file that exists and stays fails the installation.
    void Delete(const std::string& relative, TInstallOutcome failure) {
        const size_t i = Index(relative);
        const std::string path = Path(relative);
        if (ours_[i] && SameName(relative, kManifestCopy) && manifestCopy_.Valid()) {
            (void)manifestCopy_.Close();  // opened to be deleted when closed
            ours_[i] = false;
            return;
        }
        if (ours_[i] && !renamedOnto_[i]) {
            // No rule renames onto this name: deleted where it stands.
            if (DeleteFileA(path.c_str())) {
                ours_[i] = false;
                return;
            }
        } else if (ours_[i]) {
            ScopedHandle away;
            if (RenameFile(path, path + kDeleteSuffix, &away)) {
                // The name is free; the file goes, at once or once a scanner lets go.
                if (!DeleteOpenFile(away)) deleteLeft_[i] = true;
                ours_[i] = false;
                return;
            }
            DeleteFileA(path.c_str());
        } else if (!MoveAside(i)) {
            throw TStop{failure};
        }
        if (Exists(path)) throw TStop{failure};
        ours_[i] = false;
    }

    void Rename(const std::string& from, const std::string& to) {
        if (!RenameFile(Path(from), Path(to))) throw TStop{TInstallOutcome::kVariantFailed};
        if (ours_[Index(from)]) {
            ours_[Index(from)] = false;
            ours_[Index(to)] = true;
        } else {
            renamedEarlier_.emplace_back(from, to);
        }
    }

    // The installed application looks up a value named by its own full path, as GetModuleFileName
    // gives it, and loads the module with its extension replaced by the data: "tekon42.dll".
    void WriteLocale() {
        if (!WriteRegString(plan_.userRoot, plan_.localesKey, Path("tekon42.exe"), "DLL")) {
            throw TStop{TInstallOutcome::kLocaleFailed};
        }
    }

    // From here on the installation stands: a run killed now is finished by the next, not undone.
    void Commit() {
        const bool leftAside = std::find(aside_.begin(), aside_.end(), true) != aside_.end() ||
                               std::find(deleteLeft_.begin(), deleteLeft_.end(), true) != deleteLeft_.end();
        if (!leftAside) {
            // Nothing of the folder as it stood is kept: the journal's going is the end.
            if (!DeleteOpenFile(journal_)) DeleteFileA(Path(kJournalName).c_str());
            undone_ = true;
            return;
        }
        (void)journal_.Close();  // renamed by its name, below
        if (!MoveFileExW(Widen(Path(kJournalName)).c_str(), Widen(Path(kCommittedName)).c_str(),
                         MOVEFILE_REPLACE_EXISTING)) {
            // A journal left as it is would have the next run undo this installation.
            DeleteFileA(Path(kJournalName).c_str());
        }
        undone_ = true;  // nothing to undo any more
        ClearAfterSuccess(record_, &aside_, &deleteLeft_, &asideOpen_);
    }

    const TInstallPlan& plan_;
    const TInstallCallbacks& callbacks_;
    TUndoRecord record_;
    std::map<std::string, size_t> index_;
    std::vector<bool> aside_;        // the earlier file stands beside its name
    std::vector<ScopedHandle> asideOpen_;  // ... and is open, to be deleted through its handle
    size_t heldAside_ = 0;
    std::vector<bool> ours_;         // a file of this installation stands under the name
    std::vector<bool> deleteLeft_;   // a file a rule deleted may still stand as NAME.t42del
    std::vector<bool> renamedOnto_;  // a rule renames a file onto the name
    std::vector<std::pair<std::string, std::string>> renamedEarlier_;
    ScopedHandle file_;     // the file being written
    ScopedHandle journal_;  // the journal of a first installation, open to the end
    ScopedHandle manifestCopy_;  // the manifest's copy, deleted when closed
    bool stopped_ = false;
    bool undone_ = false;
};

TRun* running = nullptr;

}  // namespace

TInstallOutcome RunInstallation(const TInstallPlan& plan, const TInstallCallbacks& callbacks) {
    TRun run(plan, callbacks);
    running = &run;
    TInstallOutcome outcome = TInstallOutcome::kSucceeded;
    try {
        run.Apply();
    } catch (const TStop& stop) {
        outcome = stop.outcome;
        run.Undo();
    } catch (const std::exception&) {
        outcome = TInstallOutcome::kCopyFailed;
        run.Undo();
    }
    running = nullptr;
    return outcome;
}

void StopInstallation() {
    if (running) running->Stop();
}

bool RecoverInterruptedInstallation(const std::string& target, HKEY userRoot, const std::string& localesKey) {
    const std::string folder = WithoutTrailingSeparator(target);
    TUndoRecord record;
    const std::string committed = Full(folder, kCommittedName);
    if (ReadJournal(committed, folder, record)) {
        ClearAfterSuccess(record);
        return !Exists(committed);
    }
    const std::string journal = Full(folder, kJournalName);
    if (!ReadJournal(journal, folder, record)) return !Exists(journal);
    return PutBack(record, userRoot, localesKey, nullptr, nullptr, nullptr);
}
