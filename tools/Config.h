#pragma once
// The configuration file beside the setup program, found and read through the wide API, so a
// setup started from any folder finds it.
#include <windows.h>

#include <string>

// Reads key of section from the INI file at path with an empty default, by the private-profile
// functions' rules, through a reader of the program's own for every path length: UTF-16 (either
// byte order) after its byte-order mark, UTF-8 after its own, or without one where the bytes are
// valid UTF-8 and not all ASCII, else the system code page; lines ended by CR or LF, names in any
// letter case, the blanks around the value and one pair of quotation marks dropped, at most
// maxChars characters of the value. "" when the file, the section or the key is missing.
std::wstring ReadProfileString(const std::wstring& path, const wchar_t* section, const wchar_t* key, DWORD maxChars);

// The settings of t42.ini in the setup program's folder (given with its trailing separator): the
// target folder, and the registry file to import, always in the setup's folder even when the
// value looks absolute. "" for what is missing.
struct TSetupConfig {
    std::wstring path;
    std::wstring regFile;
};
// A folder of "" (the setup's own path could not be read) reads nothing: t42.ini and the registry
// file would be relative paths, found in the current folder, and the elevated registry editor
// would import whatever .reg file lies there.
TSetupConfig ReadSetupConfig(const std::wstring& folder);
