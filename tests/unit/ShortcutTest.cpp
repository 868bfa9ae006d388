#include <gtest/gtest.h>
#include <shlobj.h>

#include <algorithm>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Driver.h"
#include "tools/Error.h"
#include "tools/Scoped.h"
#include "tools/Shortcut.h"

namespace {

const char kExplorer[] = "Software\\MicroSoft\\Windows\\CurrentVersion\\Explorer";
const char kShellFolders[] = "Software\\MicroSoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

// Maps HKEY_CURRENT_USER of this process onto a throwaway key. CreateShortcut then reads shell
// folders that the test sets, while the real user's values stay untouched: the other locale's run
// of this suite and the setup program under UI test read them at the same time, and a
// save-change-restore of the real values would race with both.
class OverriddenCurrentUser {
public:
    OverriddenCurrentUser() {
        static unsigned counter = 0;
        path_ =
            "Software\\T42Tests\\shortcut-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++counter);
        if (!key_.Create(HKEY_CURRENT_USER, path_.c_str(), KEY_ALL_ACCESS)) throw SetupError("cannot create " + path_);
        LONG status = RegOverridePredefKey(HKEY_CURRENT_USER, key_.Get());
        if (status != ERROR_SUCCESS) throw SetupError("RegOverridePredefKey failed: " + std::to_string(status));
        // The tests delete keys below HKEY_CURRENT_USER: make sure it really is the throwaway key.
        ScopedRegKey marker, seen;
        bool mapped = marker.Create(HKEY_CURRENT_USER, "T42Marker", KEY_ALL_ACCESS) &&
                      seen.Open(key_.Get(), "T42Marker", KEY_READ);
        if (!mapped) {
            RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
            throw SetupError("HKEY_CURRENT_USER was not mapped onto " + path_);
        }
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

// Makes dir the current folder for a while. An empty shell folder would put a link at the root of
// the current drive; run from the test bed that is Z:, the machine's own root, so the tests keep
// the current drive on the prefix's C: where such a fault stays inside the bed.
class ScopedCurrentDirectory {
public:
    explicit ScopedCurrentDirectory(const std::string& dir) {
        GetCurrentDirectoryA(MAX_PATH, previous_);
        if (!SetCurrentDirectoryA(dir.c_str())) throw SetupError("cannot change to " + dir);
    }
    ScopedCurrentDirectory(const ScopedCurrentDirectory&) = delete;
    ScopedCurrentDirectory& operator=(const ScopedCurrentDirectory&) = delete;
    ~ScopedCurrentDirectory() { SetCurrentDirectoryA(previous_); }

private:
    char previous_[MAX_PATH] = "";
};

struct Link {
    std::string path, arguments, workingFolder;
    bool operator==(const Link& other) const {
        return path == other.path && arguments == other.arguments && workingFolder == other.workingFolder;
    }
};

std::ostream& operator<<(std::ostream& out, const Link& link) {
    return out << "{path \"" << link.path << "\", arguments \"" << link.arguments << "\", working folder \""
               << link.workingFolder << "\"}";
}

// Reads a link file back through the shell-link object, as Explorer would.
Link ReadLink(const std::wstring& file) {
    ComPtr<IShellLinkA> link;
    HRESULT created = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA, link.PutVoid());
    if (FAILED(created)) throw SetupError("no shell-link object");
    ComPtr<IPersistFile> persist;
    if (FAILED(link->QueryInterface(IID_IPersistFile, persist.PutVoid()))) throw SetupError("no IPersistFile");
    if (FAILED(persist->Load(file.c_str(), STGM_READ))) throw SetupError("cannot load " + driver::Narrow(file));
    char path[MAX_PATH] = "", arguments[MAX_PATH] = "", folder[MAX_PATH] = "";
    link->GetPath(path, MAX_PATH, nullptr, SLGP_RAWPATH);
    link->GetArguments(arguments, MAX_PATH);
    link->GetWorkingDirectory(folder, MAX_PATH);
    return {path, arguments, folder};
}

// Every file and folder below dir, relative to it, folders with a trailing backslash; sorted.
void ListInto(const std::wstring& dir, const std::wstring& prefix, std::vector<std::wstring>& out) {
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((dir + L"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        std::wstring name = found.cFileName;
        if (name == L"." || name == L"..") continue;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            out.push_back(prefix + name + L"\\");
            ListInto(dir + L"\\" + name, prefix + name + L"\\", out);
        } else {
            out.push_back(prefix + name);
        }
    } while (FindNextFileW(search, &found));
    FindClose(search);
}

std::vector<std::wstring> Listing(const std::string& dir) {
    std::vector<std::wstring> out;
    ListInto(driver::Widen(dir), L"", out);
    std::sort(out.begin(), out.end());
    return out;
}

using Names = std::vector<std::wstring>;

bool ExistsW(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

class ShortcutTest : public ::testing::Test {
protected:
    ScopedCom com_;
    driver::TempDir desktop_{"desktop"};
    driver::TempDir programs_{"programs"};
    driver::TempDir work_{"work"};
    ScopedCurrentDirectory currentDirectory_{work_.Path()};
    // Last, so the real HKEY_CURRENT_USER is back before the folders are removed.
    std::unique_ptr<OverriddenCurrentUser> currentUser_ = std::make_unique<OverriddenCurrentUser>();

    void SetValue(const char* name, DWORD type, const std::string& data) {
        ScopedRegKey key;
        ASSERT_TRUE(key.Create(HKEY_CURRENT_USER, kShellFolders, KEY_ALL_ACCESS));
        ASSERT_EQ(RegSetValueExA(key.Get(), name, 0, type, reinterpret_cast<const BYTE*>(data.data()),
                                 static_cast<DWORD>(data.size())),
                  ERROR_SUCCESS);
    }
    // A string value as the shell stores it, with its terminating zero.
    void SetFolder(const char* name, const std::string& folder) {
        SetValue(name, REG_SZ, folder + std::string(1, '\0'));
    }
    void SetBothFolders() {
        SetFolder("Desktop", desktop_.Path());
        SetFolder("Programs", programs_.Path());
    }

    void SetUp() override {
        ASSERT_EQ(work_.Path().substr(0, 3), "C:\\");
        ASSERT_EQ(AtDriveRoot(), "") << "left at the drive root by an earlier run";
    }

    // What an empty shell folder would have put at the root of the current drive.
    static std::string AtDriveRoot() {
        std::string found;
        for (const char* name : {"\\Tekon42.lnk", "\\Vemar"}) {
            char full[MAX_PATH];
            GetFullPathNameA(name, MAX_PATH, full, nullptr);
            if (driver::FileExists(full) || driver::DirExists(full)) found += std::string(full) + " ";
        }
        return found;
    }
    void ExpectNothingAtDriveRoot() {
        std::string found = AtDriveRoot();
        EXPECT_EQ(found, "");
        if (!found.empty()) {  // removed, so a run after the fix starts clean
            DeleteFileA("\\Tekon42.lnk");
            DeleteFileA("\\Vemar\\Tekon42.lnk");
            RemoveDirectoryA("\\Vemar");
        }
    }
    void ExpectNoLinks() {
        EXPECT_EQ(Listing(desktop_.Path()), Names{});
        EXPECT_EQ(Listing(programs_.Path()), Names{});
        ExpectNothingAtDriveRoot();
    }
};

const char kTarget[] = "C:\\Program Files\\Vemar\\Tekon42\\Tekon42.exe";
const char kFolder[] = "C:\\Program Files\\Vemar\\Tekon42";

struct LinkCase {
    const char* what;
    std::string target;
    bool onDesktop;
    bool groupExists;
    Names desktop;      // what the Desktop folder holds afterwards
    Names programs;     // what the Programs folder holds afterwards
    std::wstring link;  // the link, relative to its shell folder
};

TEST_F(ShortcutTest, WritesTheLinkNamedAfterTheTargetIntoItsFolder) {
    const LinkCase cases[] = {
        {"desktop", kTarget, true, false, {L"Tekon42.lnk"}, {}, L"Tekon42.lnk"},
        {"start menu, group absent",
         kTarget,
         false,
         false,
         {},
         {L"Vemar\\", L"Vemar\\Tekon42.lnk"},
         L"Vemar\\Tekon42.lnk"},
        {"start menu, group present",
         kTarget,
         false,
         true,
         {},
         {L"Vemar\\", L"Vemar\\Tekon42.lnk", L"Vemar\\old.txt"},
         L"Vemar\\Tekon42.lnk"},
        {"desktop, target without extension",
         "C:\\Program Files\\Vemar\\Tekon42\\Tekon42",
         true,
         false,
         {L"Tekon42.lnk"},
         {},
         L"Tekon42.lnk"},
        {"start menu, target without extension in a dotted folder",
         "C:\\Vemar.1\\Tekon42",
         false,
         false,
         {},
         {L"Vemar\\", L"Vemar\\Tekon42.lnk"},
         L"Vemar\\Tekon42.lnk"},
        {"only the last extension dropped",
         "C:\\Vemar\\Tekon42.v2.exe",
         true,
         false,
         {L"Tekon42.v2.lnk"},
         {},
         L"Tekon42.v2.lnk"},
    };
    for (const LinkCase& c : cases) {
        SCOPED_TRACE(c.what);
        driver::TempDir desktop("desktop");
        driver::TempDir programs("programs");
        SetFolder("Desktop", desktop.Path());
        SetFolder("Programs", programs.Path());
        if (c.groupExists) {
            ASSERT_TRUE(CreateDirectoryA((programs / "Vemar").c_str(), nullptr));
            driver::WriteFile(programs / "Vemar\\old.txt", "kept");
        }

        CreateShortcut(c.target, " ", kFolder, "Vemar", c.onDesktop);

        EXPECT_EQ(Listing(desktop.Path()), c.desktop);
        EXPECT_EQ(Listing(programs.Path()), c.programs);
        std::string folder = c.onDesktop ? desktop.Path() : programs.Path();
        std::wstring link = driver::Widen(folder) + L"\\" + c.link;
        if (ExistsW(link)) {
            EXPECT_EQ(ReadLink(link), (Link{c.target, " ", kFolder}));
        }
        if (c.groupExists) {
            EXPECT_EQ(driver::ReadFile(programs / "Vemar\\old.txt"), "kept");
        }
    }
}

TEST_F(ShortcutTest, LinkHoldsTheArgumentsAndWorkingFolderAsGiven) {
    SetBothFolders();
    CreateShortcut("C:\\Tools\\app.exe", "/x \"a b\"", "D:\\work dir", "Group", true);
    EXPECT_EQ(ReadLink(driver::Widen(desktop_ / "app.lnk")),
              (Link{"C:\\Tools\\app.exe", "/x \"a b\"", "D:\\work dir"}));
}

TEST_F(ShortcutTest, ReplacesAnEarlierLinkOfTheSameName) {
    SetBothFolders();
    CreateShortcut(kTarget, "old", kFolder, "Vemar", false);
    CreateShortcut(kTarget, " ", kFolder, "Vemar", false);
    EXPECT_EQ(ReadLink(driver::Widen(programs_ / "Vemar\\Tekon42.lnk")), (Link{kTarget, " ", kFolder}));
}

TEST_F(ShortcutTest, MissingExplorerKeyIsCreatedEmptyAndNoLinkIsWritten) {
    for (bool onDesktop : {true, false}) {
        SCOPED_TRACE(onDesktop ? "desktop" : "start menu");
        {
            ScopedRegKey explorer;
            ASSERT_FALSE(explorer.Open(HKEY_CURRENT_USER, kExplorer, KEY_READ)) << "the tree starts empty";
        }
        CreateShortcut(kTarget, " ", kFolder, "Vemar", onDesktop);

        ScopedRegKey explorer;
        ASSERT_TRUE(explorer.Open(HKEY_CURRENT_USER, kExplorer, KEY_READ));
        DWORD subKeys = 99, values = 99;
        ASSERT_EQ(RegQueryInfoKeyA(explorer.Get(), nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, &values,
                                   nullptr, nullptr, nullptr, nullptr),
                  ERROR_SUCCESS);
        EXPECT_EQ(subKeys, 0u);
        EXPECT_EQ(values, 0u);
        ExpectNoLinks();
        explorer = ScopedRegKey();
        ASSERT_EQ(RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\MicroSoft"), ERROR_SUCCESS);
    }
}

// A folder value that is missing or empty writes nothing, neither link nor group folder. The
// other value of the pair names a real folder each time: it must not be taken instead.
TEST_F(ShortcutTest, MissingOrEmptyFolderValueSkipsTheLink) {
    struct Case {
        const char* what;
        bool onDesktop;
        bool present;
        DWORD type;
        std::string data;
    };
    const std::string zero(1, '\0');
    const Case cases[] = {
        {"Desktop missing", true, false, REG_SZ, ""},
        {"Programs missing", false, false, REG_SZ, ""},
        {"Desktop empty", true, true, REG_SZ, zero},
        {"Programs empty", false, true, REG_SZ, zero},
        {"Programs empty, stored without its zero", false, true, REG_SZ, ""},
        {"Desktop empty, expandable", true, true, REG_EXPAND_SZ, zero},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LONG cleared = RegDeleteTreeA(HKEY_CURRENT_USER, "Software");
        ASSERT_TRUE(cleared == ERROR_SUCCESS || cleared == ERROR_FILE_NOT_FOUND) << cleared;
        SetFolder(c.onDesktop ? "Programs" : "Desktop", c.onDesktop ? programs_.Path() : desktop_.Path());
        if (c.present) SetValue(c.onDesktop ? "Desktop" : "Programs", c.type, c.data);

        CreateShortcut(kTarget, " ", kFolder, "Vemar", c.onDesktop);

        ExpectNoLinks();
    }
}

TEST_F(ShortcutTest, FolderValueOfAnotherTypeRaisesInvalidDataType) {
    struct Case {
        const char* value;
        DWORD type;
        std::string data;
    };
    const Case cases[] = {
        {"Desktop", REG_DWORD, std::string("\x01\x00\x00\x00", 4)},
        {"Programs", REG_DWORD, std::string("\x01\x00\x00\x00", 4)},
        {"Programs", REG_BINARY, std::string("C:\\\0", 4)},
        {"Desktop", REG_MULTI_SZ, std::string("C:\\\0\0", 5)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value + std::string(" of type ") + std::to_string(c.type));
        SetBothFolders();
        SetValue(c.value, c.type, c.data);
        bool onDesktop = std::string(c.value) == "Desktop";
        try {
            CreateShortcut(kTarget, " ", kFolder, "Vemar", onDesktop);
            ADD_FAILURE() << "no error raised";
        } catch (const SetupError& error) {
            EXPECT_STREQ(error.what(), ("Invalid data type for '" + std::string(c.value) + "'").c_str());
        }
        ExpectNoLinks();  // raised before the group folder was made
    }
}

TEST_F(ShortcutTest, FolderValueIsTakenAsStoredUpToItsFirstZero) {
    // An expandable value is not expanded: the folder literally named "%T42SHORTCUT%" gets the link.
    ASSERT_TRUE(CreateDirectoryA((desktop_ / "%T42SHORTCUT%").c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryA((desktop_ / "expanded").c_str(), nullptr));
    SetEnvironmentVariableA("T42SHORTCUT", "expanded");
    SetValue("Desktop", REG_EXPAND_SZ, desktop_ / "%T42SHORTCUT%" + std::string(1, '\0'));
    // Whatever follows the first zero is not part of the folder.
    SetValue("Programs", REG_SZ, programs_.Path() + std::string(1, '\0') + "\\junk" + std::string(1, '\0'));

    CreateShortcut(kTarget, " ", kFolder, "Vemar", true);
    CreateShortcut(kTarget, " ", kFolder, "Vemar", false);
    SetEnvironmentVariableA("T42SHORTCUT", nullptr);

    EXPECT_EQ(Listing(desktop_.Path()), (Names{L"%T42SHORTCUT%\\", L"%T42SHORTCUT%\\Tekon42.lnk", L"expanded\\"}));
    EXPECT_EQ(Listing(programs_.Path()), (Names{L"Vemar\\", L"Vemar\\Tekon42.lnk"}));
}

TEST_F(ShortcutTest, LinkPathInTheSystemCodePageReachesTheFileSystemIntact) {
    // A folder name with letters of this locale's code page beyond ASCII (0xA3 is "Ł" in 1250,
    // "£" in 1252): read as UTF-8 or Latin-1 instead, the link would land elsewhere or nowhere.
    std::wstring name = driver::PolishLocale() ? L"Pulpit \u0141\u00f3d\u017a" : L"Bureau \u00a3 caf\u00e9";
    std::wstring desktop = driver::Widen(desktop_.Path()) + L"\\" + name;
    ASSERT_TRUE(CreateDirectoryW(desktop.c_str(), nullptr));
    std::string narrow = driver::Narrow(desktop);
    ASSERT_EQ(driver::Widen(narrow), desktop) << "the name fits the system code page";
    SetFolder("Desktop", narrow);

    CreateShortcut(kTarget, " ", kFolder, "Vemar", true);

    EXPECT_EQ(Listing(desktop_.Path()), (Names{name + L"\\", name + L"\\Tekon42.lnk"}));
}

// A profile folder such as "C:\Users\Łukasz" on a system whose code page lacks the letter (the
// Greek letter is in neither Polish nor Western code page): the folder is read wide and the link
// saved through a wide path, so it lands there and not in a best-fit mapped "Lukasz" or nowhere.
// The link's target and working folder stay the single-byte ones.
TEST_F(ShortcutTest, LinkLandsInAFolderTheSystemCodePageCannotHold) {
    for (bool onDesktop : {true, false}) {
        SCOPED_TRACE(onDesktop ? "desktop" : "start menu");
        const std::wstring name = L"\u0141ukasz \u03a9";
        const std::wstring base = driver::Widen(onDesktop ? desktop_.Path() : programs_.Path());
        const std::wstring folder = base + L"\\" + name;
        ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
        ASSERT_NE(driver::Widen(driver::Narrow(folder)), folder) << "the name does not fit the system code page";
        ScopedRegKey key;
        ASSERT_TRUE(key.Create(HKEY_CURRENT_USER, kShellFolders, KEY_ALL_ACCESS));
        ASSERT_EQ(RegSetValueExW(key.Get(), onDesktop ? L"Desktop" : L"Programs", 0, REG_SZ,
                                 reinterpret_cast<const BYTE*>(folder.c_str()),
                                 static_cast<DWORD>((folder.size() + 1) * sizeof(wchar_t))),
                  ERROR_SUCCESS);

        CreateShortcut(kTarget, " ", kFolder, "Vemar", onDesktop);

        const std::wstring link = onDesktop ? L"Tekon42.lnk" : L"Vemar\\Tekon42.lnk";
        Names expected = onDesktop ? Names{name + L"\\", name + L"\\Tekon42.lnk"}
                                   : Names{name + L"\\", name + L"\\Vemar\\", name + L"\\Vemar\\Tekon42.lnk"};
        EXPECT_EQ(Listing(driver::Narrow(base)), expected);
        if (ExistsW(folder + L"\\" + link)) {
            EXPECT_EQ(ReadLink(folder + L"\\" + link), (Link{kTarget, " ", kFolder}));
        }
    }
}

TEST_F(ShortcutTest, ShellLinkObjectNotCreatedRaises) {
    SetBothFolders();
    // A thread that never initialised COM cannot create the object.
    std::string message = "<none>";
    std::thread([&] {
        try {
            CreateShortcut(kTarget, " ", kFolder, "Vemar", true);
        } catch (const SetupError& error) {
            message = error.what();
        }
    }).join();
    EXPECT_NE(message, "<none>") << "no error raised";
    EXPECT_FALSE(message.empty());
    ExpectNoLinks();
}

}  // namespace
