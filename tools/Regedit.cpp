#include "tools/Regedit.h"

#include <windows.h>
// After windows.h, which it needs.
#include <sddl.h>

#include "tools/System.h"

namespace {

bool IsFile(const std::string& path) {
    DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::string InFolder(UINT (*folderOf)(char*, UINT), const std::string& program) {
    char folder[MAX_PATH];
    UINT length = folderOf(folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return "";
    std::string path(folder, length);
    if (path.back() != '\\') path += '\\';
    path += program;
    return IsFile(path) ? path : "";
}

// Decimal digits of value: std::to_wstring would bring the C library's wide formatting and
// locale support into the program.
std::wstring Decimal(unsigned long value) {
    std::wstring digits;
    do {
        digits.insert(digits.begin(), static_cast<wchar_t>(L'0' + value % 10));
        value /= 10;
    } while (value != 0);
    return digits;
}

// Only the system and administrators may do anything in the folder, and what is made in it
// inherits that; nothing of its parent's rights is inherited.
const wchar_t kAdministratorsOnly[] = L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)";

// A new folder for the registry file's copy, which only administrators can write, in the Windows
// folder's Temp, where other users may add files and folders but delete or rename none of
// another's. The elevated editor imports the copy after this program has ended: in the user's own
// temporary folder, the user's unelevated programs could change it, or put a folder of theirs in
// place of this one, before then. A name already taken, perhaps by a folder made there in
// advance, is never used. "" when none can be made.
std::wstring NewAdministratorsFolder() {
    wchar_t windows[MAX_PATH];
    UINT length = GetWindowsDirectoryW(windows, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return L"";
    SECURITY_ATTRIBUTES security{sizeof(security), nullptr, FALSE};
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(kAdministratorsOnly, SDDL_REVISION_1,
                                                              &security.lpSecurityDescriptor, nullptr)) {
        return L"";
    }
    const std::wstring stem = std::wstring(windows, length) + L"\\Temp\\t42setup-" + Decimal(GetCurrentProcessId());
    std::wstring made;
    for (int attempt = 0; attempt < 100 && made.empty(); ++attempt) {
        std::wstring folder = stem + L"-" + Decimal(static_cast<unsigned long>(attempt));
        if (CreateDirectoryW(folder.c_str(), &security)) {
            made = folder;
        } else if (GetLastError() != ERROR_ALREADY_EXISTS) {
            break;
        }
    }
    LocalFree(security.lpSecurityDescriptor);
    return made;
}

UINT SystemFolder(char* buffer, UINT size) { return GetSystemDirectoryA(buffer, size); }
UINT WindowsFolder(char* buffer, UINT size) { return GetWindowsDirectoryA(buffer, size); }

}  // namespace

std::string SystemProgramPath(const std::string& program) {
    std::string path = InFolder(SystemFolder, program);
    return path.empty() ? InFolder(WindowsFolder, program) : path;
}

std::wstring RegistryImportParameters(const std::wstring& regFile) { return L"/s \"" + regFile + L"\""; }

std::wstring RegistryFileForEditor(const std::wstring& regFile) {
    if (regFile.size() < MAX_PATH) return regFile;
    std::wstring folder = NewAdministratorsFolder();
    if (folder.empty()) return regFile;
    std::wstring copy = folder + L"\\import.reg";
    if (!CopyFileW(ExtendedLengthPath(regFile).c_str(), copy.c_str(), TRUE)) {
        RemoveDirectoryW(folder.c_str());
        return regFile;
    }
    // The editor runs on its own and may read the copy after this program has ended: Windows
    // deletes it, and then its folder, at its next start.
    MoveFileExW(copy.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
    MoveFileExW(folder.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
    return copy;
}

int StartRegistryImport(HWND owner, const std::wstring& editor, const std::wstring& regFile, TShellStart start) {
    if (editor.empty()) return 0;
    return start(owner, editor, RegistryImportParameters(RegistryFileForEditor(regFile)));
}
