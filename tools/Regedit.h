#pragma once
// Starting the system registry editor safely for a silent import.
#include <string>

// The full path of a program of Windows itself ("regedit.exe"), looked up as the system search
// path would, but only in the system folder and then the Windows folder: never in the current
// folder or the setup's own folder, where a planted program of the same name could be waiting.
// "" when neither folder has it.
std::string SystemProgramPath(const std::string& program);

// The registry editor's parameters for a silent import of regFile: /s "<regFile>". Quoted, so a
// path with spaces reaches the editor as one file name.
std::string RegistryImportParameters(const std::string& regFile);
