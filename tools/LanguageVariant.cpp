#include "tools/LanguageVariant.h"

#include <windows.h>

#include <string>
#include <utility>

#include "tools/DesktopUser.h"
#include "tools/System.h"

const char kLocalesKey[] = "SOFTWARE\\Borland\\Locales";

namespace {

// Each suffix names a file of the target folder; names compare without regard to case, as the
// file system does.
const char* const kPolishDeletes[] = {
    "\\Tekon42.dll", "\\Tekon42.e", "\\Tekon42e.hlp", "\\Tekon42e.cnt", "\\kp2v4.wze",
    "\\kp3v4.wze",   "\\kp3v5.wze", "\\kp3v6.wze",    "\\kp1v1.wze",    "\\KR8.wze",
};

const char* const kEnglishDeletes[] = {
    "\\Tekon42.dll", "\\Tekon42.hlp", "\\Tekon42.cnt", "\\kp2v4.wzr", "\\kp3v4.wzr",
    "\\kp3v5.wzr",   "\\kp3v6.wzr",   "\\kp1v1.wzr",   "\\KR8.wzr",
};

// Old name to new name; the new one is spelled as the application opens it.
const std::pair<const char*, const char*> kEnglishRenames[] = {
    {"\\tekon42.e", "\\tekon42.dll"}, {"\\kp2v4.wze", "\\kp2v4.wzr"}, {"\\kp3v4.wze", "\\kp3v4.wzr"},
    {"\\kp3v5.wze", "\\kp3v5.wzr"},   {"\\kp3v6.wze", "\\kp3v6.wzr"}, {"\\kp1v1.wze", "\\kp1v1.wzr"},
    {"\\KR8.wze", "\\KR8.wzr"},
};

// A file deleted while a scanner or an indexer has it open (with delete sharing) keeps its name
// until they let go, and the rename onto that name then fails. So the file first goes to a name
// of its own in the same folder, and is deleted there; the name is free at once. A file that
// cannot be deleted (read-only) goes back to its name. A failed delete changes nothing: the file
// may simply not be there.
void DeleteFreeingName(const std::string& path) {
    static unsigned counter = 0;
    const std::string folder = path.substr(0, path.find_last_of('\\') + 1);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string aside =
            folder + "~t42-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++counter) + ".del";
        if (MoveFileA(path.c_str(), aside.c_str())) {
            if (!DeleteFileA(aside.c_str())) MoveFileA(aside.c_str(), path.c_str());
            return;
        }
        DWORD error = GetLastError();
        if (error != ERROR_ALREADY_EXISTS && error != ERROR_FILE_EXISTS) break;
    }
    DeleteFileA(path.c_str());
}

template <size_t N>
void DeleteAll(const std::string& target, const char* const (&suffixes)[N]) {
    for (const char* suffix : suffixes) DeleteFreeingName(target + suffix);
}

}  // namespace

int ApplyLanguageVariant(int languageIndex, const std::string& targetFolder, int installResult,
                         const std::string& localesKey) {
    TUserRoot user = OpenDesktopUserRoot();
    return ApplyLanguageVariant(languageIndex, targetFolder, installResult, user.Get(), localesKey);
}

int ApplyLanguageVariant(int languageIndex, const std::string& targetFolder, int installResult, HKEY userRoot,
                         const std::string& localesKey) {
    // Each suffix brings its own separator: a drive root ("D:\") loses its own, so no name has two.
    const std::string target = !targetFolder.empty() && targetFolder.back() == '\\'
                                   ? targetFolder.substr(0, targetFolder.size() - 1)
                                   : targetFolder;
    if (languageIndex == 0) {
        DeleteAll(target, kPolishDeletes);
        return installResult;
    }
    // All deletes come first: each new name is one that a delete has just freed, and a rename
    // never replaces a file.
    DeleteAll(target, kEnglishDeletes);
    for (const auto& [from, to] : kEnglishRenames) {
        if (!MoveFileA((target + from).c_str(), (target + to).c_str())) installResult = kInstallRenameFailed;
    }
    // The installed application looks up a value named by its own full path, as GetModuleFileName
    // gives it, and loads the module with its extension replaced by the data: "tekon42.dll".
    if (!WriteRegString(userRoot, localesKey, target + "\\tekon42.exe", "DLL")) installResult = kInstallLocaleFailed;
    return installResult;
}

int ApplyLanguageVariant(int languageIndex, const std::string& target, int installResult) {
    return ApplyLanguageVariant(languageIndex, target, installResult, kLocalesKey);
}
