#pragma once
// Shell links to the installed application, on the desktop or in a Start-menu group.
#include <windows.h>

#include <string>

// Writes the link FileNameWithoutExt(Target) + ".lnk" that starts Target with Arguments in
// WorkingFolder, into the desktop user's Desktop folder (OnDesktop) or into the group folder
// GroupName of the Start-menu Programs folder, which is created when missing. The folders come
// from "...\Explorer\Shell Folders" of the desktop user's profile (OpenDesktopUserRoot: HKCU
// unless the setup runs as another account), read wide, and the link is saved through a wide path;
// when the value is missing or empty no link is written.
// COM must be initialised on the calling thread. Throws SetupError when the shell-link object
// cannot be created or refuses an interface, and "Invalid data type for '<value>'" when the
// folder value is not a string. A link that cannot be saved is silently missing.
void CreateShortcut(const std::string& Target, const std::string& Arguments, const std::string& WorkingFolder,
                    const std::string& GroupName, bool OnDesktop);
// The same with the shell folders of the profile whose registry root is userRoot.
void CreateShortcut(HKEY userRoot, const std::string& Target, const std::string& Arguments,
                    const std::string& WorkingFolder, const std::string& GroupName, bool OnDesktop);
