#include "tools/Regedit.h"

#include <windows.h>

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

UINT SystemFolder(char* buffer, UINT size) { return GetSystemDirectoryA(buffer, size); }
UINT WindowsFolder(char* buffer, UINT size) { return GetWindowsDirectoryA(buffer, size); }

}  // namespace

std::string SystemProgramPath(const std::string& program) {
    std::string path = InFolder(SystemFolder, program);
    return path.empty() ? InFolder(WindowsFolder, program) : path;
}

std::wstring RegistryImportParameters(const std::wstring& regFile) { return L"/s \"" + regFile + L"\""; }

int StartRegistryImport(HWND owner, const std::wstring& editor, const std::wstring& regFile, TShellStart start) {
    if (editor.empty()) return 0;
    return start(owner, editor, RegistryImportParameters(regFile));
}
