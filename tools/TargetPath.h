#pragma once
// The target folder as one exact string: the form the installed program's own path takes, which
// names its locale value and its links.
#include <optional>
#include <string>

// folder as the system gives a program's own path: absolute, "\" between the parts, no "." or
// ".." parts, no doubled separator and none at the end but a drive's root ("D:\"), and each part
// that exists already in its long form (no 8.3 name); the parts still to be made follow as given.
// "" for "". A relative folder is taken against the working folder, which the setup never means:
// give one from AgainstFolder.
std::wstring CanonicalFolder(const std::wstring& folder);

// path taken against base (a folder, with or without its trailing separator) where it is not
// absolute: "T42" below base, "\T42" on base's drive, "D:T42" at the root of D:.
std::wstring AgainstFolder(const std::wstring& path, const std::wstring& base);

// text with each %NAME% replaced by the value of the program's environment variable NAME, as
// ExpandEnvironmentStringsW replaces it (a lone "%" stays); nothing when a NAME between two "%"
// has no variable, "%%" among them.
std::optional<std::wstring> ExpandVariables(const std::wstring& text);

// The folder that t42.ini's path= proposes, for a setup in setupFolder: its variables expanded,
// then taken against the setup's folder. As written where a variable is missing: the folder is
// refused when it is taken (TakeTargetFolder), and the box names it as the file gives it.
std::wstring ConfiguredTarget(const std::wstring& path, const std::wstring& setupFolder);

// The folder the user named, as the installation takes it.
struct TTargetFolder {
    enum TOutcome {
        kTaken,          // folder is canonical and exact gives it in the system code page
        kCannotBeMade,   // no folder can have that name: the folder error box, naming it as given
        kNotInCodePage,  // folder is canonical, but the system code page cannot hold it exactly
    };
    TOutcome outcome = kCannotBeMade;
    std::wstring folder;
    std::string exact;
};

// given (the target field's text) taken exactly or refused, before anything is made. Taken: its
// variables all known; "\\?\" or "\\.\" before a drive path dropped, "\\?\UNC\server\share"
// as "\\server\share"; the trailing spaces and dots of each part dropped, as Windows drops them
// from a name it creates; then made canonical (CanonicalFolder). Cannot be made: a %NAME% that no
// variable has, any other prefixed form ("\\?\Volume{...}", "\\.\pipe\..."), a part left empty by
// the dropping, a part that is a device name (CON, PRN, AUX, NUL, COM1-COM9, LPT1-LPT9, in any
// case, with or without an extension), whose path Windows turns into the device's ("\\.\aux").
// "" is taken as "".
TTargetFolder TakeTargetFolder(const std::wstring& given);

// The file name in folder, with one separator between them also where folder is a root ("D:\").
std::string FileInFolder(const std::string& folder, const std::string& name);
