#include "tools/Shortcut.h"

#include <objbase.h>
#include <shlobj.h>
#include <windows.h>

#include <vector>

#include "tools/DesktopUser.h"
#include "tools/Error.h"
#include "tools/Scoped.h"
#include "tools/System.h"

namespace {

// The shell link class. Its identifier and those of the interfaces (__uuidof) are defined here:
// the import library that holds them would bring some 40 KiB of unrelated identifiers along.
const CLSID kShellLinkClass = {0x00021401, 0x0000, 0x0000, {0xc0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// "OLE error 8000FFFF": the code in eight upper-case hex digits.
std::string OleErrorText(HRESULT result) {
    std::string text = "OLE error ";
    unsigned long code = static_cast<unsigned long>(result);
    for (int shift = 28; shift >= 0; shift -= 4) text += "0123456789ABCDEF"[(code >> shift) & 0xF];
    return text;
}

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
    if (message.empty()) message = OleErrorText(result);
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

// "Desktop" or "Programs" from the shell folders of the profile whose registry root is userRoot,
// as stored; "" when missing. Read wide: a profile folder such as "C:\Users\Łukasz" on a system
// whose code page lacks the letter would come back best-fit mapped, naming another folder or none.
std::wstring ShellFolder(HKEY userRoot, const wchar_t* valueName) {
    ScopedRegKey explorer;
    // Created (empty) when missing, as the registry accessor does when asked to open a key for
    // writing; failing here only means that no folder is found.
    if (!explorer.Create(userRoot, "Software\\MicroSoft\\Windows\\CurrentVersion\\Explorer", KEY_ALL_ACCESS)) {
        return L"";
    }
    ScopedRegKey shellFolders;
    if (!shellFolders.Open(explorer.Get(), "Shell Folders", KEY_ALL_ACCESS)) return L"";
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
    TUserRoot user = OpenDesktopUserRoot();
    CreateShortcut(user.Get(), Target, Arguments, WorkingFolder, GroupName, OnDesktop);
}

void CreateShortcut(HKEY userRoot, const std::string& Target, const std::string& Arguments,
                    const std::string& WorkingFolder, const std::string& GroupName, bool OnDesktop) {
    ComPtr<IUnknown> object;
    HRESULT created = CoCreateInstance(kShellLinkClass, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER,
                                       __uuidof(IUnknown), object.PutVoid());
    if (FAILED(created)) throw SetupError(ComErrorText(created));
    ComPtr<IShellLinkA> link = QueryOrThrow<IShellLinkA>(object.Get(), __uuidof(IShellLinkA));
    ComPtr<IPersistFile> file = QueryOrThrow<IPersistFile>(object.Get(), __uuidof(IPersistFile));

    // Results not examined: a link that cannot be written is simply missing afterwards. The
    // target and its folder are single-byte, as the installed program's own paths are.
    link->SetArguments(Arguments.c_str());
    link->SetPath(Target.c_str());
    link->SetWorkingDirectory(WorkingFolder.c_str());

    std::wstring folder = ShellFolder(userRoot, OnDesktop ? L"Desktop" : L"Programs");
    // Without a folder the link would land at the root of the current drive: write none.
    if (folder.empty()) return;
    if (!OnDesktop) {
        folder += L"\\" + WidenFromSystemCodePage(GroupName);
        CreateDirectoryW(folder.c_str(), nullptr);  // an existing group is simply used
    }
    std::wstring path = folder + L"\\" + WidenFromSystemCodePage(FileNameWithoutExt(Target)) + L".lnk";
    file->Save(path.c_str(), FALSE);  // FALSE: the object does not adopt the file
}
