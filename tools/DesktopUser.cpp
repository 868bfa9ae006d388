#include "tools/DesktopUser.h"

// After windows.h, which it needs.
#include <sddl.h>

#include <utility>
#include <vector>

namespace {

// The string SID of the account of the process token.
std::wstring TokenUserSid(HANDLE process) {
    HANDLE opened = nullptr;
    if (!OpenProcessToken(process, TOKEN_QUERY, &opened)) return L"";
    ScopedHandle token(opened);
    DWORD size = 0;
    GetTokenInformation(token.Get(), TokenUser, nullptr, 0, &size);
    if (size == 0) return L"";
    std::vector<BYTE> data(size);
    if (!GetTokenInformation(token.Get(), TokenUser, data.data(), size, &size)) return L"";
    wchar_t* text = nullptr;
    if (!ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(data.data())->User.Sid, &text)) return L"";
    std::wstring sid = text;
    LocalFree(text);
    return sid;
}

}  // namespace

std::wstring ShellUserSid() {
    HWND shell = GetShellWindow();
    DWORD id = 0;
    if (!shell || !GetWindowThreadProcessId(shell, &id) || id == 0) return L"";
    // PROCESS_QUERY_LIMITED_INFORMATION: the most an elevated program is given for another
    // account's process without asking for its memory.
    ScopedHandle process(OpenProcess(0x1000 /* PROCESS_QUERY_LIMITED_INFORMATION */, FALSE, id));
    if (!process.Valid()) return L"";
    return TokenUserSid(process.Get());
}

std::wstring ProcessUserSid() { return TokenUserSid(GetCurrentProcess()); }

TUserSidSource DesktopUserSid = &ShellUserSid;

TUserRoot OpenUserRoot(const std::wstring& desktopSid, const std::wstring& ownSid) {
    if (desktopSid.empty() || ownSid.empty() ||
        CompareStringOrdinal(desktopSid.c_str(), -1, ownSid.c_str(), -1, TRUE) == CSTR_EQUAL) {
        return TUserRoot();
    }
    std::string name;  // a string SID is ASCII
    for (wchar_t c : desktopSid) name += static_cast<char>(c);
    ScopedRegKey hive;
    if (!hive.Open(HKEY_USERS, name.c_str(), KEY_ALL_ACCESS)) return TUserRoot();
    return TUserRoot(std::move(hive));
}

TUserRoot OpenDesktopUserRoot() { return OpenUserRoot(DesktopUserSid(), ProcessUserSid()); }
