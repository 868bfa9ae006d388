#include <gtest/gtest.h>

#include <string>

#include "Driver.h"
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
    const std::pair<const char*, const char*> cases[] = {
        {"C:\\setup\\t42.reg", "/s \"C:\\setup\\t42.reg\""},
        {"C:\\Users\\First Last\\Downloads\\t42 keys.reg", "/s \"C:\\Users\\First Last\\Downloads\\t42 keys.reg\""},
        {"", "/s \"\""},
    };
    for (const auto& [file, expected] : cases) EXPECT_EQ(RegistryImportParameters(file), expected) << file;
}

// The path and the parameters together make the real registry editor import a file from a folder
// with a space in its name.
TEST(RegistryImportParameters, ImportThroughTheRegistryEditorWorks) {
    driver::TempDir dir("reg import");
    std::string key = "Software\\T42Tests\\regedit-" + std::to_string(GetCurrentProcessId());
    driver::WriteFile(dir / "t42 keys.reg",
                      "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\" + key + "]\r\n\"Imported\"=\"yes\"\r\n");
    int started = RunShell(nullptr, SystemProgramPath("regedit.exe"), RegistryImportParameters(dir / "t42 keys.reg"));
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
    EXPECT_TRUE(imported);
    EXPECT_EQ(value, "yes");
}

}  // namespace
