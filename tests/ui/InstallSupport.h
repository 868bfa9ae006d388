#pragma once
// What a whole installation leaves outside the target folder, read back as the installed
// application and the shell would: the current user's registry values and shell links.
#include <objbase.h>
#include <objidl.h>
#include <shlobj.h>
#include <windows.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Driver.h"

namespace install {

// A REG_SZ value under HKEY_CURRENT_USER, or nothing when it is missing or of another type.
inline std::optional<std::string> ReadUserString(const std::string& key, const std::string& name) {
    HKEY opened = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &opened) != ERROR_SUCCESS) return std::nullopt;
    char data[1024];
    DWORD size = sizeof(data), type = 0;
    LONG status = RegQueryValueExA(opened, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(data), &size);
    RegCloseKey(opened);
    if (status != ERROR_SUCCESS || type != REG_SZ || size == 0) return std::nullopt;
    return std::string(data, size - 1);
}

// Writes a REG_SZ value under HKEY_CURRENT_USER, making the key; false when it cannot.
inline bool WriteUserString(const std::string& key, const std::string& name, const std::string& data) {
    HKEY opened = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &opened, nullptr) !=
        ERROR_SUCCESS) {
        return false;
    }
    LONG status = RegSetValueExA(opened, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                                 static_cast<DWORD>(data.size() + 1));
    RegCloseKey(opened);
    return status == ERROR_SUCCESS;
}

inline void DeleteUserValue(const std::string& key, const std::string& name) {
    HKEY opened = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, KEY_SET_VALUE, &opened) == ERROR_SUCCESS) {
        RegDeleteValueA(opened, name.c_str());
        RegCloseKey(opened);
    }
}

inline const char kShellFolders[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

// "Desktop" or "Programs" of the prefix's current user, as the setup program reads it.
inline std::string ShellFolder(const char* name) { return ReadUserString(kShellFolders, name).value_or(""); }

// The locale value that an English installation writes for the installed program.
inline const char kLocalesKey[] = "SOFTWARE\\Borland\\Locales";

struct Link {
    std::string path, arguments, workingDirectory;
};

// The properties of a shell link file, loaded through IPersistFile; nothing when there is no
// such file or it cannot be loaded. COM must be initialised on the calling thread.
inline std::optional<Link> ReadLink(const std::wstring& file) {
    if (GetFileAttributesW(file.c_str()) == INVALID_FILE_ATTRIBUTES) return std::nullopt;
    IShellLinkA* link = nullptr;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                reinterpret_cast<void**>(&link)))) {
        return std::nullopt;
    }
    IPersistFile* persist = nullptr;
    std::optional<Link> result;
    if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&persist)))) {
        if (SUCCEEDED(persist->Load(file.c_str(), STGM_READ))) {
            char path[MAX_PATH] = "", arguments[MAX_PATH] = "", folder[MAX_PATH] = "";
            link->GetPath(path, MAX_PATH, nullptr, SLGP_RAWPATH);
            link->GetArguments(arguments, MAX_PATH);
            link->GetWorkingDirectory(folder, MAX_PATH);
            result = Link{path, arguments, folder};
        }
        persist->Release();
    }
    link->Release();
    return result;
}
inline std::optional<Link> ReadLink(const std::string& file) { return ReadLink(driver::Widen(file)); }

// The payload as the shipped setup carries it (T42_PAYLOAD_DIR), and its manifest's file lines
// in their order, without the version line.
inline std::string PayloadDir() { return driver::Env("T42_PAYLOAD_DIR"); }
inline std::vector<std::string> ManifestFiles() {
    const std::string manifest = driver::ReadFile(PayloadDir() + "\\file.lst");
    std::vector<std::string> lines;
    for (size_t start = 0, end; (end = manifest.find("\r\n", start)) != std::string::npos; start = end + 2) {
        lines.push_back(manifest.substr(start, end - start));
    }
    if (!lines.empty()) lines.pop_back();  // the version
    return lines;
}

// The files an installation of the language leaves (0 Polish, 1 English): each name, in the
// letter case it has on disk, to the payload file whose bytes it holds.
inline std::map<std::string, std::string> VariantFiles(int language) {
    std::map<std::string, std::string> files;
    for (const std::string& line : ManifestFiles()) {
        if (line != "file.lst") files[line] = line;
    }
    auto erase = [&](const char* name) {
        for (auto it = files.begin(); it != files.end(); ++it) {
            if (_stricmp(it->first.c_str(), name) == 0) {
                files.erase(it);
                return;
            }
        }
    };
    if (language == 0) {
        for (const char* name : {"Tekon42.e", "Tekon42e.hlp", "Tekon42e.cnt", "kp2v4.wze", "kp3v4.wze", "kp3v5.wze",
                                 "kp3v6.wze", "kp1v1.wze", "KR8.wze"}) {
            erase(name);
        }
        return files;
    }
    for (const char* name :
         {"Tekon42.hlp", "Tekon42.cnt", "kp2v4.wzr", "kp3v4.wzr", "kp3v5.wzr", "kp3v6.wzr", "kp1v1.wzr", "KR8.wzr"}) {
        erase(name);
    }
    const std::pair<const char*, const char*> renames[] = {{"tekon42.e", "tekon42.dll"}, {"kp2v4.wze", "kp2v4.wzr"},
                                                           {"Kp3v4.wze", "kp3v4.wzr"},   {"kp3v5.wze", "kp3v5.wzr"},
                                                           {"kp3v6.wze", "kp3v6.wzr"},   {"kp1v1.wze", "kp1v1.wzr"},
                                                           {"KR8.wze", "KR8.wzr"}};
    for (const auto& [from, to] : renames) {
        erase(from);
        files[to] = from;
    }
    return files;
}

}  // namespace install
