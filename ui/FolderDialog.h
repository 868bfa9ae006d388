#pragma once
// The folder-selection dialog: a drive list, the folder tree of the current drive, a greyed list
// of the current folder's files and a field for the folder's name. Its texts are Polish in every
// language of the installation, as the platform's own dialogs are.
#include <windows.h>

#include <functional>
#include <string>

// Control IDs of the dialog and of its confirmation box ("#32770" windows). OK, Cancel, Yes and
// No are the standard IDOK, IDCANCEL, IDYES and IDNO.
enum FolderDialogId {
    IDC_FD_NAME_LABEL = 501,
    IDC_FD_NAME = 502,
    IDC_FD_FOLDERS_LABEL = 503,
    IDC_FD_FOLDERS = 504,
    IDC_FD_FILES_LABEL = 505,
    IDC_FD_FILES = 506,
    IDC_FD_DRIVES_LABEL = 507,
    IDC_FD_DRIVES = 508,
    IDC_FD_NETWORK = 509,
    IDC_FD_CONFIRM_ICON = 521,
    IDC_FD_CONFIRM_TEXT = 522,
};

// Shows the dialog modally on directory and gives back the chosen folder in it; true on OK.
// A folder of the list opens on a double click and on Enter; Enter elsewhere presses OK.
// The dialog makes each folder the user opens the process's working directory (the caller
// restores it). A name that is not fully qualified is resolved against the folder the dialog
// shows when OK is pressed, so the caller always gets an absolute path.
//   allowCreate:   the folder-name field is shown and may name a folder that does not exist yet;
//   performCreate: after OK, the chosen folder is created with its missing parents; an empty
//                  name throws SetupError "Unable to create directory";
//   prompt:        OK on a folder that does not exist asks "Potwierdź" first; "&Nie" stays.
// The program ships no help file: help context 0, the only one it uses, shows no help button.
// A folder whose name the system code page cannot hold exactly, named in the field or opened in
// the list, is refused: refuse shows why (over the dialog, given as its owner, with the whole
// name), the dialog stays open and nothing is created. Without refuse a beep says no.
using TFolderRefusal = std::function<void(HWND dialog, const std::wstring& folder)>;
bool SelectDirectory(std::string& directory, bool allowCreate, bool performCreate, bool prompt, int helpContext,
                     const TFolderRefusal& refuse = nullptr);

// True when path names an existing folder.
bool DirectoryExists(const std::string& path);

// Creates path and every missing parent folder; true when path exists afterwards. Throws
// SetupError "Unable to create directory" for an empty path.
bool ForceDirectories(const std::string& path);
