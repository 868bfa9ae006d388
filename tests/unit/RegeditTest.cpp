#include <gtest/gtest.h>
#include <windows.h>

// After windows.h, which it needs.
#include <sddl.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Driver.h"
#include "ImportHook.h"
#include "WidePaths.h"
#include "WindowsPathLimits.h"
#include "tools/Regedit.h"
#include "tools/Scoped.h"
#include "tools/System.h"

namespace {

std::string Folder(UINT (*get)(char*, UINT)) {
    char buffer[MAX_PATH];
    UINT length = get(buffer, MAX_PATH);
    return std::string(buffer, length);
}
UINT SystemFolder(char* buffer, UINT size) { return GetSystemDirectoryA(buffer, size); }
UINT WindowsFolder(char* buffer, UINT size) { return GetWindowsDirectoryA(buffer, size); }

std::string Lower(std::string text) {
    CharLowerA(text.data());
    return text;
}

std::string FolderOf(const std::string& path) { return path.substr(0, path.find_last_of('\\')); }

TEST(SystemProgramPath, FindsTheRegistryEditorInTheSystemOrWindowsFolder) {
    std::string path = SystemProgramPath("regedit.exe");
    ASSERT_FALSE(path.empty());
    EXPECT_TRUE(driver::FileExists(path)) << path;
    std::string folder = Lower(FolderOf(path));
    EXPECT_TRUE(folder == Lower(Folder(SystemFolder)) || folder == Lower(Folder(WindowsFolder))) << path;
    EXPECT_EQ(Lower(path.substr(path.size() - 12)), "\\regedit.exe");
}

TEST(SystemProgramPath, PrefersTheSystemFolderToTheWindowsFolder) {
    // A program of both folders is taken from the system folder, as the search path would.
    for (const char* program : {"regedit.exe", "notepad.exe", "explorer.exe", "winhlp32.exe"}) {
        std::string inSystem = Folder(SystemFolder) + "\\" + program;
        std::string inWindows = Folder(WindowsFolder) + "\\" + program;
        std::string expected = driver::FileExists(inSystem) ? inSystem : driver::FileExists(inWindows) ? inWindows : "";
        EXPECT_EQ(SystemProgramPath(program), expected) << program;
    }
}

TEST(SystemProgramPath, IsEmptyForAProgramOfNeitherFolder) {
    EXPECT_EQ(SystemProgramPath("t42-no-such-program.exe"), "");
    // A folder of that name is no program.
    EXPECT_EQ(SystemProgramPath("drivers"), "");
}

// The setup is usually run from a downloads folder: a regedit.exe planted there, and so in the
// current folder and beside the running program, must never be the one started.
TEST(SystemProgramPath, IgnoresAProgramPlantedInTheCurrentFolder) {
    driver::TempDir planted("planted");
    driver::WriteFile(planted / "regedit.exe", "MZ planted");
    char previous[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, previous);
    ASSERT_TRUE(SetCurrentDirectoryA(planted.Path().c_str()));
    std::string path = SystemProgramPath("regedit.exe");
    SetCurrentDirectoryA(previous);

    EXPECT_EQ(Lower(FolderOf(path)).find(Lower(planted.Path())), std::string::npos) << path;
    EXPECT_NE(driver::ReadFile(path), "MZ planted");
}

TEST(RegistryImportParameters, QuotesTheFileAfterTheSilentSwitch) {
    const std::pair<const wchar_t*, const wchar_t*> cases[] = {
        {L"C:\\setup\\t42.reg", L"/s \"C:\\setup\\t42.reg\""},
        {L"C:\\Users\\First Last\\Downloads\\t42 keys.reg", L"/s \"C:\\Users\\First Last\\Downloads\\t42 keys.reg\""},
        {L"C:\\Instalator Żółw\\t42.reg", L"/s \"C:\\Instalator Żółw\\t42.reg\""},
        {L"", L"/s \"\""},
    };
    for (const auto& [file, expected] : cases) {
        EXPECT_EQ(RegistryImportParameters(file), expected) << driver::Narrow(file, CP_UTF8);
    }
}

// What a stand-in for the shell was asked to start.
struct ShellCall {
    int calls = 0;
    std::wstring file, parameters;
};
ShellCall recorded;

int RecordShellStart(HWND, const std::wstring& file, const std::wstring& parameters) {
    ++recorded.calls;
    recorded.file = file;
    recorded.parameters = parameters;
    return 42;
}

// Where Windows has no registry editor, nothing is started: an empty program name would leave
// the choice of what to run to the shell.
TEST(StartRegistryImport, StartsNothingWithoutARegistryEditor) {
    recorded = {};
    EXPECT_EQ(StartRegistryImport(nullptr, L"", L"C:\\setup\\t42.reg", RecordShellStart), 0);
    EXPECT_EQ(recorded.calls, 0);

    EXPECT_EQ(StartRegistryImport(nullptr, L"C:\\windows\\regedit.exe", L"C:\\setup\\t42.reg", RecordShellStart), 42);
    EXPECT_EQ(recorded.calls, 1);
    EXPECT_EQ(recorded.file, L"C:\\windows\\regedit.exe");
    EXPECT_EQ(recorded.parameters, L"/s \"C:\\setup\\t42.reg\"");
}

// The registry editor, a program of Windows', takes no path of MAX_PATH characters or more: a
// registry file that deep is given to it as a copy in the temporary folder, made through the
// extended-length path, so it works where Windows limits paths and keeps no short names.
TEST(RegistryFileForEditor, CopiesALongPathWhereWindowsLimitsPaths) {
    driver::TempDir dir("reg copy");
    const std::wstring relative = widepaths::LongRelativeFolder();
    const std::wstring file = widepaths::MakeFolders(driver::Widen(dir.Path()), relative) + L"\\t42 keys.reg";
    const std::string content = "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\T42Tests]\r\n\"Copied\"=\"yes\"\r\n";
    widepaths::WriteWide(file, content);
    const std::wstring shortFile = driver::Widen(dir / "t42.reg");
    std::wstring copy;
    {
        WindowsPathLimits limits;
        ASSERT_EQ(GetFileAttributesW(file.c_str()), INVALID_FILE_ATTRIBUTES) << "the limits are in effect";
        copy = RegistryFileForEditor(file);
        EXPECT_EQ(RegistryFileForEditor(shortFile), shortFile) << "a shorter path is given as it is";
    }
    EXPECT_LT(copy.size(), MAX_PATH);
    EXPECT_NE(copy, file);
    EXPECT_EQ(driver::Narrow(copy.substr(copy.size() - 4)), ".reg");
    EXPECT_EQ(driver::ReadFile(driver::Narrow(copy)), content);
    DeleteFileW(copy.c_str());
    widepaths::DeleteTree(driver::Widen(dir.Path()) + relative.substr(0, relative.find(L'\\', 1)));
}

// What the copy's folder was made with.
struct MadeFolder {
    std::wstring path;
    std::wstring security;  // its descriptor's DACL as SDDL; "" when made without one
    std::unique_ptr<ImportHook> hook;
};
MadeFolder* made = nullptr;

BOOL WINAPI CreateDirectoryRecorder(LPCWSTR path, LPSECURITY_ATTRIBUTES security) {
    made->path = path;
    if (security && security->lpSecurityDescriptor) {
        LPWSTR text = nullptr;
        if (ConvertSecurityDescriptorToStringSecurityDescriptorW(security->lpSecurityDescriptor, SDDL_REVISION_1,
                                                                 DACL_SECURITY_INFORMATION, &text, nullptr)) {
            made->security = text;
            LocalFree(text);
        }
    }
    return reinterpret_cast<decltype(&CreateDirectoryW)>(made->hook->Original())(path, security);
}

std::wstring LowerWide(std::wstring text) {
    CharLowerW(text.data());
    return text;
}

// The files that Windows is asked to delete or move when it next starts (MoveFileExW with
// MOVEFILE_DELAY_UNTIL_REBOOT): pairs of a source and a target, "" for a deletion, in the order
// asked. Put back as it was at the end, so the prefix's next start deletes nothing of the test's.
class PendingRenames {
public:
    PendingRenames() { saved_ = Read(&existed_); }
    PendingRenames(const PendingRenames&) = delete;
    PendingRenames& operator=(const PendingRenames&) = delete;
    ~PendingRenames() {
        ScopedRegKey key;
        if (!key.Open(HKEY_LOCAL_MACHINE, kKey, KEY_SET_VALUE)) return;
        if (existed_) {
            RegSetValueExW(key.Get(), kValue, 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(saved_.data()),
                           static_cast<DWORD>(saved_.size() * sizeof(wchar_t)));
        } else {
            RegDeleteValueW(key.Get(), kValue);
        }
    }
    // The pairs asked for since this object was made.
    std::vector<std::pair<std::wstring, std::wstring>> Added() const {
        std::vector<std::wstring> before = Split(saved_), now = Split(Read(nullptr));
        std::vector<std::pair<std::wstring, std::wstring>> pairs;
        for (size_t i = before.size(); i + 1 < now.size(); i += 2) pairs.emplace_back(now[i], now[i + 1]);
        return pairs;
    }

private:
    static constexpr const char* kKey = "SYSTEM\\CurrentControlSet\\Control\\Session Manager";
    static constexpr const wchar_t* kValue = L"PendingFileRenameOperations";

    static std::vector<wchar_t> Read(bool* existed) {
        ScopedRegKey key;
        DWORD size = 0;
        std::vector<wchar_t> data;
        bool found = key.Open(HKEY_LOCAL_MACHINE, kKey, KEY_QUERY_VALUE) &&
                     RegQueryValueExW(key.Get(), kValue, nullptr, nullptr, nullptr, &size) == ERROR_SUCCESS;
        if (found) {
            data.resize(size / sizeof(wchar_t) + 1, L'\0');
            found = RegQueryValueExW(key.Get(), kValue, nullptr, nullptr, reinterpret_cast<BYTE*>(data.data()),
                                     &size) == ERROR_SUCCESS;
            data.resize(size / sizeof(wchar_t));
        }
        if (existed) *existed = found;
        return data;
    }
    // The strings of a REG_MULTI_SZ, empty ones included (a deletion's target is one), up to the
    // end of the data.
    static std::vector<std::wstring> Split(const std::vector<wchar_t>& data) {
        std::vector<std::wstring> strings;
        size_t start = 0;
        for (size_t i = 0; i < data.size(); ++i) {
            if (data[i] != L'\0') continue;
            strings.emplace_back(data.data() + start, i - start);
            start = i + 1;
        }
        // The list ends in an empty string of its own after the last pair.
        if (strings.size() % 2 == 1 && strings.back().empty()) strings.pop_back();
        return strings;
    }

    std::vector<wchar_t> saved_;
    bool existed_ = false;
};

// The editor may read the copy after the setup has ended: the copy, and after it its folder, are
// left for Windows to delete when it next starts.
TEST(RegistryFileForEditor, MarksTheCopyAndThenItsFolderForDeletionAtRestart) {
    driver::TempDir dir("reg pending");
    const std::wstring relative = widepaths::LongRelativeFolder();
    struct RemoveTree {
        std::wstring top;
        ~RemoveTree() { widepaths::DeleteTree(top); }
    } removeTree{driver::Widen(dir.Path()) + relative.substr(0, relative.find(L'\\', 1))};
    const std::wstring file = widepaths::MakeFolders(driver::Widen(dir.Path()), relative) + L"\\t42 keys.reg";
    widepaths::WriteWide(file, "REGEDIT4\r\n");
    std::vector<std::pair<std::wstring, std::wstring>> asked;
    std::wstring copy;
    {
        PendingRenames pending;
        copy = RegistryFileForEditor(file);
        asked = pending.Added();
    }
    ASSERT_NE(copy, file) << "the long path is copied";
    const std::wstring folder = copy.substr(0, copy.rfind(L'\\'));
    const std::vector<std::pair<std::wstring, std::wstring>> expected = {{L"\\??\\" + copy, L""},
                                                                         {L"\\??\\" + folder, L""}};
    EXPECT_EQ(asked.size(), expected.size());
    for (size_t i = 0; i < std::min(asked.size(), expected.size()); ++i) {
        EXPECT_EQ(LowerWide(asked[i].first), LowerWide(expected[i].first)) << "deletion " << i;
        EXPECT_EQ(asked[i].second, L"") << "a deletion, not a move";
    }
    DeleteFileW(copy.c_str());
    RemoveDirectoryW(folder.c_str());
}

// The elevated editor imports the copy after the setup has ended: it lies in a new folder that
// only administrators and the system can write, in the Windows folder's Temp, where the user's
// unelevated programs can neither change it nor put a folder of theirs in its place. Wine keeps
// no such rights on its files, so the folder's making is watched through the import table.
TEST(RegistryFileForEditor, CopiesIntoAFolderOnlyAdministratorsCanWrite) {
    // A folder of the first name, made in advance by another user, is not used.
    wchar_t windows[MAX_PATH];
    const std::wstring windowsTemp = std::wstring(windows, GetWindowsDirectoryW(windows, MAX_PATH)) + L"\\Temp";
    const std::wstring planted = windowsTemp + L"\\t42setup-" + std::to_wstring(GetCurrentProcessId()) + L"-0";
    ASSERT_TRUE(CreateDirectoryW(planted.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
    driver::TempDir dir("reg admin");
    const std::wstring relative = widepaths::LongRelativeFolder();
    const std::wstring file = widepaths::MakeFolders(driver::Widen(dir.Path()), relative) + L"\\t42 keys.reg";
    const std::string content = "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\T42Tests]\r\n\"Copied\"=\"yes\"\r\n";
    // Deleted here even when a check throws: the temporary folder's own removal goes through the
    // shell, which takes no path that long.
    struct RemoveTree {
        std::wstring top;
        ~RemoveTree() { widepaths::DeleteTree(top); }
    } removeTree{driver::Widen(dir.Path()) + relative.substr(0, relative.find(L'\\', 1))};
    widepaths::WriteWide(file, content);
    MadeFolder folder;
    made = &folder;
    folder.hook = std::make_unique<ImportHook>("kernel32.dll", "CreateDirectoryW",
                                               reinterpret_cast<void*>(&CreateDirectoryRecorder));
    const std::wstring copy = RegistryFileForEditor(file);
    folder.hook.reset();
    made = nullptr;

    EXPECT_NE(LowerWide(folder.path), LowerWide(planted));
    EXPECT_EQ(LowerWide(folder.path.substr(0, folder.path.rfind(L'\\'))), LowerWide(windowsTemp));
    EXPECT_EQ(copy.substr(0, copy.rfind(L'\\')), folder.path);
    EXPECT_EQ(folder.security, L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)")
        << "the system and administrators only, nothing inherited";
    EXPECT_EQ(driver::ReadFile(driver::Narrow(copy)), content);
    DeleteFileW(copy.c_str());
    RemoveDirectoryW(folder.path.c_str());
    RemoveDirectoryW(planted.c_str());
}

// The registry file imports through the real registry editor, started by its full path, from a
// folder with a space in its name, from one whose name the system code page may not hold, and
// from one whose path is longer than MAX_PATH.
TEST(StartRegistryImport, ImportsThroughTheRegistryEditor) {
    const std::pair<const char*, std::wstring> cases[] = {
        {"a space", L"\\reg import"},
        {"Polish letters", L"\\Instalator Żółw"},
        {"a path longer than MAX_PATH", widepaths::LongRelativeFolder()},
    };
    for (const auto& [what, relative] : cases) {
        SCOPED_TRACE(what);
        driver::TempDir dir("reg import");
        std::wstring folder = widepaths::MakeFolders(driver::Widen(dir.Path()), relative);
        std::wstring file = folder + L"\\t42 keys.reg";
        EXPECT_TRUE(relative.size() < 100 || file.size() > MAX_PATH) << "the long case is long";
        std::string key = "Software\\T42Tests\\regedit-" + std::to_string(GetCurrentProcessId());
        widepaths::WriteWide(file, "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\" + key + "]\r\n\"Imported\"=\"yes\"\r\n");

        int started = StartRegistryImport(nullptr, driver::Widen(SystemProgramPath("regedit.exe")), file, RunShell);
        ASSERT_GT(started, 32);
        std::string value;
        bool imported = driver::WaitFor(
            [&] {
                ScopedRegKey opened;
                if (!opened.Open(HKEY_CURRENT_USER, key.c_str(), KEY_READ)) return false;
                value = ReadRegString(opened.Get(), "Imported");
                return !value.empty();
            },
            20000);
        RegDeleteTreeA(HKEY_CURRENT_USER, key.c_str());
        widepaths::DeleteTree(driver::Widen(dir.Path()) + relative.substr(0, relative.find(L'\\', 1)));
        EXPECT_TRUE(imported);
        EXPECT_EQ(value, "yes");
    }
}

}  // namespace
