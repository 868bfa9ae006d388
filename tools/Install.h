#pragma once
// The installation as one object: planned, checked whole, applied, then committed or undone.
//
// What is written where, and how it is put back:
// - Every path the installation touches (the payload's files, the language rules' deletes and
//   renames) is looked at once, by the plan, before anything is written.
// - An earlier file under a touched name is moved aside to NAME.t42undo in its own folder before
//   the name is written, deleted or renamed onto, and stays there until the end, open to the
//   installation (with every sharing) so that the end deletes it through its handle. A file of
//   this installation that a rule deletes goes to NAME.t42del first, which frees its name at once.
// - Folders are made as the plan lists them; the journal ~t42setup.undo in the target folder says
//   which, and every touched name with what stood under it before, and the locale value as it
//   stood. It is written before the first change; flushed to the disk and closed where the
//   installation moves something that stood before, otherwise kept open to its deletion.
// - Success: the journal becomes ~t42setup.done (one rename), then the .t42undo files and the
//   journal are deleted; a first installation's journal just goes. Before an undo every handle
//   is let go unmarked. Failure, the end of the session, or a run killed and found by the next
//   run into the same folder: every touched name gets back what stood there (content, attributes,
//   letter case: the earlier file itself is renamed back), what was made is removed, and the
//   locale value is put back; then the journal goes.
//
// The journal lives in the target folder, and the undo reads only names relative to it: under
// Program Files only administrators can write there; where the target is writable by others, a
// planted journal can name only files of that folder, which they could change themselves, and
// the undo follows no link (a junction or a symbolic link in the target stops it).
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

// How an installation ended.
enum class TInstallOutcome {
    kSucceeded,
    kCopyFailed,     // a payload file could not be written (the design's -333)
    kVariantFailed,  // a language rule's delete or rename failed (-444)
    kLocaleFailed,   // the English locale value could not be written (-222)
    kFolderFailed,   // the target folder could not be made
    kStopped,        // the session ended: everything was put back
};

// The suffixes of the names the installation gives files beside their own, and its journal.
extern const char kUndoSuffix[];     // ".t42undo": an earlier file, until the end
extern const char kDeleteSuffix[];   // ".t42del": a file a rule deletes
extern const char kJournalName[];    // "~t42setup.undo"
extern const char kCommittedName[];  // "~t42setup.done"

// No language rules: the payload's files alone.
const int kNoLanguageRules = -1;

// What stands under one touched name before the installation.
struct TTouchedName {
    std::string relative;  // as the payload or the rule spells it
    bool existed = false;  // a file stood there
    bool folder = false;   // a folder stands there: nothing can be written under the name
    std::string onDisk;    // the name as the folder spells it (its letter case), for the undo
    DWORD attributes = 0;
    ULONGLONG size = 0;
    bool leftover = false;  // NAME.t42undo or NAME.t42del stands beside it, of no journal
};

struct TPlannedFile {
    std::string relative;  // the manifest line
    std::string resource;  // its resource name, "" where the payload has none
    ULONGLONG size = 0;
};

struct TInstallPlan {
    HMODULE module = nullptr;
    std::string target;  // canonical: no trailing separator but a drive root's
    int language = kNoLanguageRules;
    bool manifestRead = false;
    int manifestLines = 0;
    bool writesPayload = false;        // else the language rules alone, over a folder that holds the payload
    bool makesTarget = true;           // else a target that does not exist fails the installation
    std::vector<TPlannedFile> files;   // in manifest order, file.lst included
    std::vector<std::string> deletes;  // the rules' deletes, relative, in order
    std::vector<std::pair<std::string, std::string>> renames;  // the English renames
    std::vector<TTouchedName> touched;                         // every name above, once each (any case)
    std::vector<std::string> folders;                          // missing folders to make, absolute, outermost first
    bool journalLeft = false;                                  // an earlier run's journal stands in the target
    HKEY userRoot = nullptr;                                   // where the locale value goes
    std::string localesKey;
    bool writesLocale = false;
    // The locale value as it stood.
    bool localesKeyExisted = false;
    bool localeExisted = false;
    DWORD localeType = REG_SZ;
    std::string localeBefore;
};

// The plan of an installation of module's payload into target in the language (0 Polish, 1
// English, kNoLanguageRules), its locale value below localesKey of userRoot. It reads the target
// as it stands and changes nothing. between is called now and then on a long plan.
TInstallPlan PlanInstallation(HMODULE module, const std::string& target, int language, HKEY userRoot,
                              const std::string& localesKey, const std::function<void()>& between = {});

// The plan of the language rules alone over target, which holds an extracted payload.
TInstallPlan PlanLanguageRules(const std::string& target, int language, HKEY userRoot, const std::string& localesKey);

// The longest full path of the plan, temporary names included; and the longest target folder
// that fits (the application opens its files through single-byte calls, MAX_PATH at most).
size_t LongestPlannedPath(const TInstallPlan& plan);
size_t LongestTargetThatFits(const TInstallPlan& plan);
// Every path of the plan within those limits.
bool PlanFitsPathLimits(const TInstallPlan& plan);
// Bytes the plan's files take on the target's volume, each rounded up to the volume's cluster.
ULONGLONG PlannedBytesOnDisk(const TInstallPlan& plan, ULONGLONG cluster);

// The work, as the caller shows and answers it. step names the point ("piece", "rules"); the
// caller answers the system there, and may end the session there (Stop).
struct TInstallCallbacks {
    std::function<void(int files)> start;  // the number of files about to be written
    std::function<void()> fileDone;
    std::function<void(const char* step)> answer;
};

// Applies plan; on any failure puts everything back first. Not re-entrant: one at a time.
TInstallOutcome RunInstallation(const TInstallPlan& plan, const TInstallCallbacks& callbacks);

// The session ends during RunInstallation (called from inside callbacks.answer, where the system
// was answered): everything is put back before this returns, and RunInstallation then returns
// kStopped without another change. Does nothing when no installation runs.
void StopInstallation();

// A run into target that was killed left its journal: what it changed is put back (or, where it
// had finished, its leftovers removed). userRoot and localesKey as for the plan. True when
// nothing of such a run is left.
bool RecoverInterruptedInstallation(const std::string& target, HKEY userRoot, const std::string& localesKey);
