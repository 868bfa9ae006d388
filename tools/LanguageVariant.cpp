#include "tools/LanguageVariant.h"

#include <windows.h>

#include <string>
#include <utility>

#include "tools/DesktopUser.h"
#include "tools/Install.h"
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

}  // namespace

void LanguageRules(int languageIndex, std::vector<std::string>& deletes,
                   std::vector<std::pair<std::string, std::string>>& renames) {
    // Each suffix brings its own separator: the names are relative to the target.
    auto relative = [](const char* suffix) { return std::string(suffix + 1); };
    if (languageIndex == 0) {
        for (const char* suffix : kPolishDeletes) deletes.push_back(relative(suffix));
        return;
    }
    for (const char* suffix : kEnglishDeletes) deletes.push_back(relative(suffix));
    for (const auto& [from, to] : kEnglishRenames) renames.emplace_back(relative(from), relative(to));
}

int ApplyLanguageVariant(int languageIndex, const std::string& targetFolder, int installResult,
                         const std::string& localesKey) {
    TUserRoot user = OpenDesktopUserRoot();
    return ApplyLanguageVariant(languageIndex, targetFolder, installResult, user.Get(), localesKey);
}

int ApplyLanguageVariant(int languageIndex, const std::string& targetFolder, int installResult, HKEY userRoot,
                         const std::string& localesKey) {
    TInstallPlan plan = PlanLanguageRules(targetFolder, languageIndex == 1 ? 1 : 0, userRoot, localesKey);
    switch (RunInstallation(plan, {})) {
        case TInstallOutcome::kSucceeded:
            return installResult;
        case TInstallOutcome::kVariantFailed:
            return kInstallRenameFailed;
        case TInstallOutcome::kLocaleFailed:
            return kInstallLocaleFailed;
        default:
            return kInstallExtractionFailed;
    }
}

int ApplyLanguageVariant(int languageIndex, const std::string& target, int installResult) {
    return ApplyLanguageVariant(languageIndex, target, installResult, kLocalesKey);
}
