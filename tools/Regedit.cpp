#include "tools/Regedit.h"

#include <windows.h>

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
    wchar_t temp[MAX_PATH + 1];
    DWORD length = GetTempPathW(MAX_PATH + 1, temp);
    if (length == 0 || length > MAX_PATH) return regFile;
    const std::wstring stem = std::wstring(temp, length) + L"t42setup-" + Decimal(GetCurrentProcessId());
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::wstring copy = stem + L"-" + Decimal(static_cast<unsigned long>(attempt)) + L".reg";
        if (copy.size() >= MAX_PATH) return regFile;
        if (CopyFileW(ExtendedLengthPath(regFile).c_str(), copy.c_str(), TRUE)) {
            // The editor runs on its own and may read the copy after this program has ended:
            // Windows deletes it at its next start.
            MoveFileExW(copy.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
            return copy;
        }
        if (GetLastError() != ERROR_FILE_EXISTS) return regFile;
    }
    return regFile;
}

int StartRegistryImport(HWND owner, const std::wstring& editor, const std::wstring& regFile, TShellStart start) {
    if (editor.empty()) return 0;
    return start(owner, editor, RegistryImportParameters(RegistryFileForEditor(regFile)));
}
