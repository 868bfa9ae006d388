#include "tools/Shortcut.h"

#include <objbase.h>
#include <shlobj.h>
#include <windows.h>

#include <cstdio>
#include <vector>

#include "tools/Error.h"
#include "tools/Scoped.h"
#include "tools/System.h"

namespace {

// The system's wording for a COM failure code, as the platform's error box would show it.
std::string ComErrorText(HRESULT result) {
    char* text = nullptr;
    DWORD length =
        FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, static_cast<DWORD>(result), 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string message = length ? std::string(text, length) : "";
    if (text) LocalFree(text);
    while (!message.empty() && (message.back() == '\r' || message.back() == '\n' || message.back() == ' ')) {
        message.pop_back();
    }
    if (message.empty()) {
        char code[32];
        std::snprintf(code, sizeof(code), "OLE error %08lX", static_cast<unsigned long>(result));
        message = code;
    }
    return message;
}

template <class Interface>
ComPtr<Interface> QueryOrThrow(IUnknown* object, REFIID id) {
    ComPtr<Interface> result;
    if (FAILED(object->QueryInterface(id, result.PutVoid())) || !result.Get()) {
        throw SetupError("Interface not supported");
    }
    return result;
}

// "Desktop" or "Programs" from the current user's shell folders, as stored; "" when missing.
std::string ShellFolder(const char* valueName) {
    ScopedRegKey explorer;
    // Created (empty) when missing, as the registry accessor does when asked to open a key for
    // writing; failing here only means that no folder is found.
    if (!explorer.Create(HKEY_CURRENT_USER, "Software\\MicroSoft\\Windows\\CurrentVersion\\Explorer", KEY_ALL_ACCESS)) {
        return "";
    }
    ScopedRegKey shellFolders;
    if (!shellFolders.Open(explorer.Get(), "Shell Folders", KEY_ALL_ACCESS)) return "";
    return ReadRegString(shellFolders.Get(), valueName);
}

std::wstring WidenFromSystemCodePage(const std::string& text) {
    int length = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, nullptr, 0);
    if (length <= 0) return L"";
    std::vector<wchar_t> wide(length);
    MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, wide.data(), length);
    return std::wstring(wide.data());
}

}  // namespace

void CreateShortcut(const std::string& Target, const std::string& Arguments, const std::string& WorkingFolder,
                    const std::string& GroupName, bool OnDesktop) {
    ComPtr<IUnknown> object;
    HRESULT created = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER,
                                       IID_IUnknown, object.PutVoid());
    if (FAILED(created)) throw SetupError(ComErrorText(created));
    ComPtr<IShellLinkA> link = QueryOrThrow<IShellLinkA>(object.Get(), IID_IShellLinkA);
    ComPtr<IPersistFile> file = QueryOrThrow<IPersistFile>(object.Get(), IID_IPersistFile);

    // Results not examined: a link that cannot be written is simply missing afterwards.
    link->SetArguments(Arguments.c_str());
    link->SetPath(Target.c_str());
    link->SetWorkingDirectory(WorkingFolder.c_str());

    std::string folder = ShellFolder(OnDesktop ? "Desktop" : "Programs");
    // Without a folder the link would land at the root of the current drive: write none.
    if (folder.empty()) return;
    if (!OnDesktop) {
        folder += "\\" + GroupName;
        CreateDirectoryA(folder.c_str(), nullptr);  // an existing group is simply used
    }
    std::wstring path = WidenFromSystemCodePage(folder + "\\" + FileNameWithoutExt(Target) + ".lnk");
    file->Save(path.c_str(), FALSE);  // FALSE: the object does not adopt the file
}
