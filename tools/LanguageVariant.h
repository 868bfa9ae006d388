#pragma once
// The language variant rules: the extracted folder holds the files of both languages; these
// rules reduce it to the chosen one.
#include <windows.h>

#include <string>
#include <utility>
#include <vector>

// Outcome of one installation (InstallResult).
const int kInstallSucceeded = 1;
const int kInstallExtractionFailed = -333;  // also the value before extraction
const int kInstallRenameFailed = -444;      // a rule's delete or rename failed
const int kInstallLocaleFailed = -222;      // the English locale value was not written

// Where the installed application looks for the module that holds its user-interface texts.
extern const char kLocalesKey[];

// The rules of languageIndex (0 Polish, 1 English), their names relative to the target folder:
// the deletes in order, and for English the renames, old name to new.
void LanguageRules(int languageIndex, std::vector<std::string>& deletes,
                   std::vector<std::pair<std::string, std::string>>& renames);

// Reduces target to the variant of languageIndex (0 Polish, 1 English) and gives the new
// InstallResult: Polish deletes the English files and keeps installResult; English deletes the
// Polish files, renames the English ones onto their names and writes the locale value. A delete
// that leaves its file, a rename or the locale value that fails puts everything back as it stood.
int ApplyLanguageVariant(int languageIndex, const std::string& target, int installResult);
// The same with the locale value written below localesKey. The value goes to the profile of the
// user at the desktop (OpenDesktopUserRoot: HKEY_CURRENT_USER unless the setup runs as another
// account), whose programs read it.
int ApplyLanguageVariant(int languageIndex, const std::string& target, int installResult,
                         const std::string& localesKey);
// The same below localesKey of the profile whose registry root is userRoot.
int ApplyLanguageVariant(int languageIndex, const std::string& target, int installResult, HKEY userRoot,
                         const std::string& localesKey);
