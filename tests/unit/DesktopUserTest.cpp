// The links and the locale value go to the profile of the user at the desktop. Wine has one
// account, so the desktop's account is given through DesktopUserSid, and that account's hive is
// one loaded for the test under HKEY_USERS, as Windows loads a logged-on user's.
#include <gtest/gtest.h>
#include <windows.h>

// After windows.h, which they need.
#include <lmcons.h>
#include <sddl.h>

#include <memory>
#include <string>

#include "Driver.h"
#include "ImportHook.h"
#include "tools/DesktopUser.h"
#include "tools/Error.h"
#include "tools/LanguageVariant.h"
#include "tools/Scoped.h"
#include "tools/Shortcut.h"

namespace {

const wchar_t kOtherUser[] = L"S-1-5-21-1004336348-1177238915-682003330-1105";
const char kShellFolders[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
const char kTarget[] = "C:\\Program Files\\Vemar\\Tekon42\\Tekon42.exe";
const char kFolder[] = "C:\\Program Files\\Vemar\\Tekon42";

bool EnablePrivilege(const wchar_t* name) {
    HANDLE opened = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &opened)) return false;
    ScopedHandle token(opened);
    TOKEN_PRIVILEGES privileges{};
    privileges.PrivilegeCount = 1;
    privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    return LookupPrivilegeValueW(nullptr, name, &privileges.Privileges[0].Luid) &&
           AdjustTokenPrivileges(token.Get(), FALSE, &privileges, 0, nullptr, nullptr);
}

// A hive of its own loaded under HKEY_USERS\<sid> while this lives, made from an empty key saved
// to a file.
class LoadedHive {
public:
    explicit LoadedHive(const wchar_t* sid) : sid_(sid), file_(driver::Widen(dir_ / "hive")) {
        if (!EnablePrivilege(L"SeBackupPrivilege") || !EnablePrivilege(L"SeRestorePrivilege")) {
            throw SetupError("no backup and restore privileges");
        }
        const std::string source = "Software\\T42Tests\\hive-" + std::to_string(GetCurrentProcessId());
        {
            ScopedRegKey key;
            if (!key.Create(HKEY_CURRENT_USER, source.c_str(), KEY_ALL_ACCESS)) throw SetupError("no source key");
            LONG saved = RegSaveKeyW(key.Get(), file_.c_str(), nullptr);
            if (saved != ERROR_SUCCESS) throw SetupError("RegSaveKeyW failed: " + std::to_string(saved));
        }
        RegDeleteTreeA(HKEY_CURRENT_USER, source.c_str());
        LONG loaded = RegLoadKeyW(HKEY_USERS, sid_, file_.c_str());
        if (loaded != ERROR_SUCCESS) throw SetupError("RegLoadKeyW failed: " + std::to_string(loaded));
    }
    LoadedHive(const LoadedHive&) = delete;
    LoadedHive& operator=(const LoadedHive&) = delete;
    ~LoadedHive() { RegUnLoadKeyW(HKEY_USERS, sid_); }

private:
    driver::TempDir dir_{"hive"};
    const wchar_t* sid_;
    std::wstring file_;
};

// Maps HKEY_CURRENT_USER of this process onto a throwaway key while this lives (see ShortcutTest).
class OverriddenCurrentUser {
public:
    OverriddenCurrentUser() {
        path_ = "Software\\T42Tests\\desktop-user-" + std::to_string(GetCurrentProcessId());
        if (!key_.Create(HKEY_CURRENT_USER, path_.c_str(), KEY_ALL_ACCESS)) throw SetupError("cannot create " + path_);
        if (RegOverridePredefKey(HKEY_CURRENT_USER, key_.Get()) != ERROR_SUCCESS) throw SetupError("no override");
    }
    OverriddenCurrentUser(const OverriddenCurrentUser&) = delete;
    OverriddenCurrentUser& operator=(const OverriddenCurrentUser&) = delete;
    ~OverriddenCurrentUser() {
        RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
        key_ = ScopedRegKey();
        RegDeleteTreeA(HKEY_CURRENT_USER, path_.c_str());
    }

private:
    std::string path_;
    ScopedRegKey key_;
};

// The Desktop and Programs folders of one profile, each a folder of its own.
struct Profile {
    driver::TempDir desktop{"user-desktop"}, programs{"user-programs"};
    void WriteShellFolders(HKEY root) const {
        ScopedRegKey key;
        ASSERT_TRUE(key.Create(root, kShellFolders, KEY_ALL_ACCESS));
        for (auto [name, folder] : {std::pair{"Desktop", &desktop}, std::pair{"Programs", &programs}}) {
            const std::string& path = folder->Path();
            ASSERT_EQ(RegSetValueExA(key.Get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                                     static_cast<DWORD>(path.size() + 1)),
                      ERROR_SUCCESS);
        }
    }
    bool HasLinks() const {
        return driver::FileExists(desktop / "Tekon42.lnk") && driver::FileExists(programs / "Vemar\\Tekon42.lnk");
    }
    bool HasAnyLink() const {
        return driver::FileExists(desktop / "Tekon42.lnk") || driver::FileExists(programs / "Vemar\\Tekon42.lnk");
    }
};

bool HasLocaleValue(HKEY root, const std::string& name) {
    ScopedRegKey key;
    return key.Open(root, kLocalesKey, KEY_READ) &&
           RegQueryValueExA(key.Get(), name.c_str(), nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

std::wstring givenSid;
std::wstring GivenSid() { return givenSid; }

// The string SID of this program's account, as the account database has it.
std::wstring SidOfThisAccount() {
    wchar_t name[256];
    DWORD nameSize = 256;
    if (!GetUserNameW(name, &nameSize)) return L"";
    BYTE sid[SECURITY_MAX_SID_SIZE];
    DWORD sidSize = sizeof(sid), domainSize = 256;
    wchar_t domain[256];
    SID_NAME_USE use;
    if (!LookupAccountNameW(nullptr, name, sid, &sidSize, domain, &domainSize, &use)) return L"";
    wchar_t* text = nullptr;
    if (!ConvertSidToStringSidW(sid, &text)) return L"";
    std::wstring result = text;
    LocalFree(text);
    return result;
}

HWND shellWindow = nullptr;
HWND WINAPI GetShellWindowStandIn() { return shellWindow; }

// The shell's account is read from its process's token. Wine's test bed runs no shell (no shell
// window): the account is then unknown and HKEY_CURRENT_USER is used; a window of this process
// stands in for the shell's, and its account is this process's: the usual case.
TEST(DesktopUser, IsTheShellProcesssAccount) {
    const std::wstring own = ProcessUserSid();
    ASSERT_EQ(own.substr(0, 4), L"S-1-");
    EXPECT_EQ(own, SidOfThisAccount());
    if (!GetShellWindow()) EXPECT_EQ(ShellUserSid(), L"");
    EXPECT_TRUE(OpenDesktopUserRoot().IsCurrentUser());

    shellWindow = CreateWindowExW(0, L"STATIC", L"shell", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(shellWindow, nullptr);
    {
        ImportHook hook("user32.dll", "GetShellWindow", reinterpret_cast<void*>(&GetShellWindowStandIn));
        EXPECT_EQ(ShellUserSid(), own);
        EXPECT_TRUE(OpenDesktopUserRoot().IsCurrentUser());
    }
    DestroyWindow(shellWindow);
}

// The profile is the other account's hive only when the accounts differ and the hive is there.
TEST(DesktopUser, ProfileOfAnotherAccountIsItsLoadedHive) {
    LoadedHive hive(kOtherUser);
    const wchar_t* notLoaded = L"S-1-5-21-1004336348-1177238915-682003330-1106";
    struct Case {
        const char* what;
        std::wstring desktopSid, ownSid;
        bool hive;
    };
    const Case cases[] = {
        {"another account", kOtherUser, ProcessUserSid(), true},
        {"the same account", kOtherUser, kOtherUser, false},
        {"the same account, in other letter case", L"s-1-5-21-1004336348-1177238915-682003330-1105", kOtherUser, false},
        {"another account whose hive is not loaded", notLoaded, ProcessUserSid(), false},
        {"the desktop's account unknown", L"", ProcessUserSid(), false},
        {"this program's account unknown", kOtherUser, L"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TUserRoot root = OpenUserRoot(c.desktopSid, c.ownSid);
        EXPECT_EQ(root.IsCurrentUser(), !c.hive);
        EXPECT_EQ(root.Get() == HKEY_CURRENT_USER, !c.hive);
    }
}

// The desktop link, the Start-menu link and the locale value of an English installation land in
// the desktop user's hive and not in HKEY_CURRENT_USER when the setup runs as another account;
// when it runs as that account, or the other account's hive is not there, nothing changes.
TEST(DesktopUser, LinksAndLocaleValueGoToTheDesktopUsersProfile) {
    struct Case {
        const char* what;
        std::wstring desktopSid;
        bool inHive;  // the outputs land in the hive, else in HKEY_CURRENT_USER
    };
    const Case cases[] = {
        {"the same account", ProcessUserSid(), false},
        {"another account", kOtherUser, true},
        {"another account whose hive is not loaded", L"S-1-5-21-1004336348-1177238915-682003330-1106", false},
        {"an account that cannot be told", L"", false},
    };
    ScopedCom com;
    LoadedHive hive(kOtherUser);
    OverriddenCurrentUser currentUser;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScopedRegKey otherRoot;
        ASSERT_TRUE(otherRoot.Open(HKEY_USERS, driver::Narrow(kOtherUser).c_str(), KEY_ALL_ACCESS));
        Profile atDesktop, current;
        atDesktop.WriteShellFolders(otherRoot.Get());
        current.WriteShellFolders(HKEY_CURRENT_USER);
        driver::TempDir target("desktop-user-target");
        const std::string valueName = target.Path() + "\\tekon42.exe";
        givenSid = c.desktopSid;
        DesktopUserSid = &GivenSid;

        CreateShortcut(kTarget, " ", kFolder, "Vemar", true);
        CreateShortcut(kTarget, " ", kFolder, "Vemar", false);
        // The English files the rules rename, so the rules run through to the value.
        std::vector<std::string> deletes;
        std::vector<std::pair<std::string, std::string>> renames;
        LanguageRules(1, deletes, renames);
        for (const auto& rename : renames) driver::WriteFile(target / rename.first, "English");
        EXPECT_EQ(ApplyLanguageVariant(1, target.Path(), kInstallSucceeded), kInstallSucceeded);
        DesktopUserSid = &ShellUserSid;

        const Profile& expected = c.inHive ? atDesktop : current;
        const Profile& other = c.inHive ? current : atDesktop;
        EXPECT_TRUE(expected.HasLinks());
        EXPECT_FALSE(other.HasAnyLink());
        EXPECT_EQ(HasLocaleValue(otherRoot.Get(), valueName), c.inHive);
        EXPECT_EQ(HasLocaleValue(HKEY_CURRENT_USER, valueName), !c.inHive);
        RegDeleteTreeA(otherRoot.Get(), "Software");
        RegDeleteTreeA(HKEY_CURRENT_USER, "Software");
    }
}

}  // namespace
