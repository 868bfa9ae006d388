#include "tools/System.h"

#include <shellapi.h>

#include <vector>

#include "tools/Error.h"
#include "tools/Scoped.h"

namespace {

template <class String>
String NameWithoutExt(const String& path, const typename String::value_type* separators) {
    typename String::size_type folderEnd = path.find_last_of(separators);
    String name = folderEnd == String::npos ? path : path.substr(folderEnd + 1);
    typename String::size_type dot = name.find_last_of('.');
    return dot == String::npos ? name : name.substr(0, dot);
}

}  // namespace

std::string FileNameWithoutExt(const std::string& path) { return NameWithoutExt(path, "\\:"); }

std::wstring FileNameWithoutExt(const std::wstring& path) { return NameWithoutExt(path, L"\\:"); }

std::string GetSystemDir(UINT bufferSize) {
    std::vector<char> buffer(bufferSize);
    UINT length = GetSystemDirectoryA(buffer.data(), bufferSize);
    if (length >= bufferSize) {
        // Too small: the call gave the size it needs, terminating zero included.
        buffer.resize(length);
        length = GetSystemDirectoryA(buffer.data(), length);
        if (length >= buffer.size()) return "";
    }
    return std::string(buffer.data(), length);
}

std::wstring ModuleFileName(HMODULE module, DWORD bufferSize) {
    // A path that fills the buffer may have been cut short: try again with twice the room, up to
    // the longest path Windows has.
    std::vector<wchar_t> buffer(bufferSize > 0 ? bufferSize : 1);
    for (;;) {
        DWORD length = GetModuleFileNameW(module, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) return L"";
        if (length < buffer.size()) return std::wstring(buffer.data(), length);
        if (buffer.size() > 32768) return L"";
        buffer.resize(buffer.size() * 2);
    }
}

std::wstring ExtendedLengthPath(const std::wstring& path) {
    const wchar_t* p = path.c_str();  // each character is read only after one that is not the end
    if (p[0] == L'\\' && p[1] == L'\\') {
        if ((p[2] == L'?' || p[2] == L'.') && p[3] == L'\\') return path;
        return L"\\\\?\\UNC" + path.substr(1);
    }
    if (p[0] != L'\0' && p[1] == L':' && p[2] == L'\\') return L"\\\\?\\" + path;
    return path;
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

std::wstring ReadRegString(HKEY key, const wchar_t* name) {
    DWORD type = 0;
    DWORD size = 0;
    if (!key || RegQueryValueExW(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return L"";
    if (type != REG_SZ && type != REG_EXPAND_SZ) {
        std::string narrow;  // the program's own value names are ASCII
        for (const wchar_t* c = name; *c; ++c) narrow += static_cast<char>(*c);
        throw SetupError(FormatMessageText("Invalid data type for '%s'", narrow));
    }
    std::vector<wchar_t> data(size / sizeof(wchar_t) + 1, L'\0');
    if (size == 0 ||
        RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size) != ERROR_SUCCESS) {
        return L"";
    }
    return std::wstring(data.data());  // up to the first zero
}

std::wstring GetProgramFilesDir() {
    ScopedRegKey key;
    // Plain read access, no view flag: a 32-bit program reads the 32-bit view, which names the
    // Program Files folder for 32-bit programs.
    (void)key.Open(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion", KEY_READ);
    return ReadRegString(key.Get(), L"ProgramFilesDir");
}

WORD GetSystemLanguage() { return LANGIDFROMLCID(GetSystemDefaultLCID()); }

bool WriteRegString(const std::string& key, const std::string& name, const std::string& value) {
    return WriteRegString(HKEY_CURRENT_USER, key, name, value);
}

bool WriteRegString(HKEY root, const std::string& key, const std::string& name, const std::string& value) {
    std::string path = key;
    if (!path.empty() && path.front() == '\\') path.erase(0, 1);  // taken from the root all the same
    ScopedRegKey opened;
    if (!opened.Create(root, path.c_str(), KEY_ALL_ACCESS)) {
        return false;
    }
    return RegSetValueExA(opened.Get(), name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                          static_cast<DWORD>(value.size() + 1)) == ERROR_SUCCESS;
}

int RunShell(HWND owner, const std::string& file, const std::string& parameters) {
    HINSTANCE result = ShellExecuteA(owner, nullptr, file.c_str(), parameters.c_str(), nullptr, SW_SHOWNORMAL);
    return static_cast<int>(reinterpret_cast<INT_PTR>(result));
}

int RunShell(HWND owner, const std::wstring& file, const std::wstring& parameters) {
    HINSTANCE result = ShellExecuteW(owner, nullptr, file.c_str(), parameters.c_str(), nullptr, SW_SHOWNORMAL);
    return static_cast<int>(reinterpret_cast<INT_PTR>(result));
}
