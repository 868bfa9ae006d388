#pragma once
// Starting the system registry editor safely for a silent import.
#include <windows.h>

#include <string>

// The full path of a program of Windows itself ("regedit.exe"), looked up as the system search
// path would, but only in the system folder and then the Windows folder: never in the current
// folder or the setup's own folder, where a planted program of the same name could be waiting.
// "" when neither folder has it.
std::string SystemProgramPath(const std::string& program);

// The registry editor's parameters for a silent import of regFile: /s "<regFile>". Quoted, so a
// path with spaces reaches the editor as one file name.
std::wstring RegistryImportParameters(const std::wstring& regFile);

// The registry file as the registry editor can open it. The editor, a program of Windows', takes
// no path of MAX_PATH characters or more: such a file is copied into a new folder of the Windows
// folder's Temp that only administrators can write (the copy and the folder deleted when Windows
// next starts) and the copy given instead. regFile itself when it is shorter, or when no copy can
// be made.
std::wstring RegistryFileForEditor(const std::wstring& regFile);

// How a program is started: the shell's RunShell, or a test's stand-in.
using TShellStart = int (*)(HWND owner, const std::wstring& file, const std::wstring& parameters);

// Starts editor (the full path that SystemProgramPath found) through start for a silent import
// of regFile (through RegistryFileForEditor), and gives the shell's result code. Where Windows has no registry editor
// (editor is
// "") it starts nothing and gives 0: an empty program name would leave the choice to the shell.
int StartRegistryImport(HWND owner, const std::wstring& editor, const std::wstring& regFile, TShellStart start);
