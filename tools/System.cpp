#include "tools/System.h"

#include <shellapi.h>

#include <vector>

#include "tools/Error.h"
#include "tools/Scoped.h"

std::string FileNameWithoutExt(const std::string& path) {
    std::string::size_type folderEnd = path.find_last_of("\\:");
    std::string name = folderEnd == std::string::npos ? path : path.substr(folderEnd + 1);
    std::string::size_type dot = name.find_last_of('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

std::string GetSystemDir() {
    char buffer[MAX_PATH];
    UINT length = GetSystemDirectoryA(buffer, MAX_PATH);
    return std::string(buffer, length);
}

std::string ReadRegString(HKEY key, const std::string& name) {
    DWORD type = 0;
    DWORD size = 0;
    if (!key || RegQueryValueExA(key, name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS) {
        return "";
    }
    if (type != REG_SZ && type != REG_EXPAND_SZ) {
        throw SetupError(FormatMessageText("Invalid data type for '%s'", name));
    }
    std::vector<char> data(size + 1, '\0');
    if (size == 0 || RegQueryValueExA(key, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size) !=
                         ERROR_SUCCESS) {
        return "";
    }
    return std::string(data.data());  // up to the first zero
}

std::string GetProgramFilesDir() {
    ScopedRegKey key;
    // Plain read access, no view flag: a 32-bit program reads the 32-bit view, which names the
    // Program Files folder for 32-bit programs.
    (void)key.Open(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion", KEY_READ);
    return ReadRegString(key.Get(), "ProgramFilesDir");
}

WORD GetSystemLanguage() { return LANGIDFROMLCID(GetSystemDefaultLCID()); }

bool WriteRegString(const std::string& key, const std::string& name, const std::string& value) {
    std::string path = key;
    if (!path.empty() && path.front() == '\\') path.erase(0, 1);  // taken from the root all the same
    ScopedRegKey opened;
    if (!opened.Create(HKEY_CURRENT_USER, path.c_str(), KEY_ALL_ACCESS)) {
        return false;
    }
    return RegSetValueExA(opened.Get(), name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                          static_cast<DWORD>(value.size() + 1)) == ERROR_SUCCESS;
}

int RunShell(HWND owner, const std::string& file, const std::string& parameters) {
    HINSTANCE result = ShellExecuteA(owner, nullptr, file.c_str(), parameters.c_str(), nullptr, SW_SHOWNORMAL);
    return static_cast<int>(reinterpret_cast<INT_PTR>(result));
}
