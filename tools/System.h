#pragma once
// Thin helpers over system queries, the registry and the shell. Each reports failure through
// its result and shows nothing.
#include <windows.h>

#include <string>

// The file name of path without its last extension: "C:\inst\my.setup.exe" gives "my.setup".
std::string FileNameWithoutExt(const std::string& path);
std::wstring FileNameWithoutExt(const std::wstring& path);

// The Windows system folder without a trailing backslash, or "" when it cannot be read. A folder
// longer than the first buffer (bufferSize characters) is read again into one of the size that
// Windows asks for.
std::string GetSystemDir(UINT bufferSize = MAX_PATH);

// The full path of module's file (the running program's for null), through the wide API: right
// under any system code page and for a path of any length. The first buffer holds bufferSize
// characters; a longer path is read again into a larger one.
std::wstring ModuleFileName(HMODULE module = nullptr, DWORD bufferSize = MAX_PATH);

// path in the extended-length form ("\\?\C:\...", "\\?\UNC\server\share\..."), which the wide
// file functions take at any length on every Windows; without it Windows limits them to
// MAX_PATH, unless the program is long-path aware and Windows 10 allows long paths. path must be
// absolute and normalised, as the system gives a module's file name: the form turns off the
// system's parsing. A path in that form already, or a relative one, stays as it is.
std::wstring ExtendedLengthPath(const std::wstring& path);

// The Program Files folder for this program's bitness, or "" when the value is missing. Read
// wide: a folder that the system code page cannot hold exactly is not best-fit mapped here.
// Throws SetupError "Invalid data type for 'ProgramFilesDir'" for a value that is not a string.
std::wstring GetProgramFilesDir();

// The language identifier of the system default locale (1045 on a Polish system).
WORD GetSystemLanguage();

// Writes a REG_SZ value below HKEY_CURRENT_USER, creating the key path; true when written.
bool WriteRegString(const std::string& key, const std::string& name, const std::string& value);
// The same below root (a user's hive).
bool WriteRegString(HKEY root, const std::string& key, const std::string& name, const std::string& value);

// Starts file through the shell with its default action; the shell's result code (> 32 started).
int RunShell(HWND owner, const std::string& file, const std::string& parameters);
// The same for names the system code page may not hold (the setup's own folder and its files).
int RunShell(HWND owner, const std::wstring& file, const std::wstring& parameters);

// Reads a string value of an open key as stored (an expandable one is not expanded), up to its
// first zero. "" when key is null or the value is missing or empty; throws SetupError
// "Invalid data type for '<name>'" for a value of another type.
std::string ReadRegString(HKEY key, const std::string& name);
// The same for a value read wide, for text the system code page may not hold (a folder of a
// profile whose name has letters of another alphabet); name is ASCII, and the error names it as
// the narrow one does.
std::wstring ReadRegString(HKEY key, const wchar_t* name);
