#pragma once
// The user at the desktop, for whom the setup installs. A standard user at a company PC who types
// an administrator's credentials at the elevation prompt runs the setup as that administrator:
// HKEY_CURRENT_USER is then the administrator's hive, while the links and the locale value are
// for the user who will work with the program.
#include <windows.h>

#include <string>
#include <utility>

#include "tools/Scoped.h"

// The string SID ("S-1-5-21-...") of the account that owns the desktop's shell (the process of
// the shell window), "" when there is no shell or it cannot be asked.
std::wstring ShellUserSid();
// The string SID of this process's account, "" when it cannot be read.
std::wstring ProcessUserSid();

// Where the account at the desktop comes from: the shell's own by default; a test gives another
// one, as Wine has only one account.
using TUserSidSource = std::wstring (*)();
extern TUserSidSource DesktopUserSid;

// The registry root of a user's profile: HKEY_CURRENT_USER, or a user's hive under HKEY_USERS.
class TUserRoot {
public:
    TUserRoot() = default;
    explicit TUserRoot(ScopedRegKey hive) : hive_(std::move(hive)) {}
    HKEY Get() const { return hive_ ? hive_.Get() : HKEY_CURRENT_USER; }
    bool IsCurrentUser() const { return !hive_; }

private:
    ScopedRegKey hive_;
};

// The profile of the account at the desktop (desktopSid) for a setup running as ownSid:
// HKEY_CURRENT_USER when they are one account (the usual case) or the desktop's is unknown; else
// that account's hive under HKEY_USERS, which is loaded while the account is logged on, and
// HKEY_CURRENT_USER when it cannot be opened.
TUserRoot OpenUserRoot(const std::wstring& desktopSid, const std::wstring& ownSid);
// The same for DesktopUserSid() and this process's account.
TUserRoot OpenDesktopUserRoot();
