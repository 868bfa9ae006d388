#pragma once
// What would stop the installation, found before the first file is written: a path longer than
// the installed application can open, too little room on the target's volume, or files that the
// installation replaces, deletes or renames onto that cannot be changed. Nothing is written or
// changed by the check.
#include <windows.h>

#include <string>
#include <vector>

struct TWriteCheck {
    enum TOutcome {
        kReady,        // the copy may begin
        kTooLong,      // longestTarget says how long a target may be
        kNoRoom,       // needed and free say how much
        kFilesInUse,   // programs names the programs that hold files
        kFilesLocked,  // files names up to five that cannot be replaced, no program named
    };
    TOutcome outcome = kReady;
    ULONGLONG needed = 0;  // bytes
    ULONGLONG free = 0;    // bytes available to this user
    size_t longestTarget = 0;
    std::vector<std::wstring> programs;
    std::vector<std::string> files;  // full paths
};

struct TInstallPlan;

// Checks the plan against the target as it stands.
TWriteCheck CheckPlan(const TInstallPlan& plan);
// Checks target against the payload of module (the running setup program's by default).
TWriteCheck CheckBeforeWriting(HMODULE module, const std::string& target);
TWriteCheck CheckBeforeWriting(const std::string& target);

// The box that says so, in the language of languageIndex (0 Polish, 1 English); "" for kReady.
std::wstring WriteCheckText(const TWriteCheck& check, int languageIndex);

// The most files the locked-files box lists.
const size_t kListedFiles = 5;
