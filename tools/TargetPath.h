#pragma once
// The target folder as one exact string: the form the installed program's own path takes, which
// names its locale value and its links.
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

// The file name in folder, with one separator between them also where folder is a root ("D:\").
std::string FileInFolder(const std::string& folder, const std::string& name);
