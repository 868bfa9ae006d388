// Start-up of the real _setup.exe, copied beside different t42.ini files: the window caption and
// the target folder as a user sees them.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "Driver.h"
#include "forms/ControlIds.h"

namespace {

using driver::Process;
using driver::TempDir;

// The setup program is 32-bit: under WoW64 (a 64-bit prefix) it reads the 32-bit registry view,
// which names the Program Files folder for 32-bit programs.
std::string DefaultTarget() { return driver::ProgramFilesFolder() + "\\Vemar\\Tekon42"; }

std::string SetupExe(const char* name = "_setup.exe") { return driver::BuildDir() + "\\" + name; }

struct Started {
    std::wstring caption;
    std::wstring target;
};

// Copies the setup program into a fresh folder as exeName, with t42.ini holding ini (none when
// null), starts it and reads its caption and target folder.
Started StartWith(const std::optional<std::string>& ini, const std::string& exeName = "_setup.exe") {
    TempDir dir("startup");
    driver::CopyFileTo(SetupExe(), dir / exeName);
    if (ini) driver::WriteFile(dir / "t42.ini", *ini);
    Process setup(dir / exeName, dir.Path());
    HWND form = driver::WaitWindow(setup, L"TForm2");
    EXPECT_NE(form, nullptr);
    if (!form) return {};
    Started started{driver::Text(form), driver::Text(driver::Control(form, IDC_EDIT1))};
    PostMessageW(form, WM_CLOSE, 0, 0);
    EXPECT_TRUE(setup.WaitExit(10000)) << "closing the main window ends the program";
    EXPECT_EQ(setup.ExitCode(), 0u) << "and it ends cleanly";
    return started;
}

struct ConfigCase {
    const char* what;
    std::optional<std::string> ini;
    std::string target;
};

TEST(Startup, TargetFolderComesFromT42IniOrTheProgramFilesFolder) {
    const ConfigCase cases[] = {
        {"no t42.ini", std::nullopt, DefaultTarget()},
        {"a path", "[T42setup]\r\npath=D:\\Apps\\X\r\n", "D:\\Apps\\X"},
        {"a path with a trailing backslash", "[T42setup]\r\npath=D:\\Apps\\X\\\r\n", "D:\\Apps\\X\\"},
        {"an empty path", "[T42setup]\r\npath=\r\nregfile=settings.reg\r\n", DefaultTarget()},
        {"no path key", "[T42setup]\r\nregfile=settings.reg\r\n", DefaultTarget()},
        {"another section", "[Other]\r\npath=D:\\Apps\\X\r\n", DefaultTarget()},
        {"names in another letter case", "[t42SETUP]\r\nPATH=D:\\Apps\\Y\r\n", "D:\\Apps\\Y"},
        {"blanks around the value", "[T42setup]\r\npath =   D:\\Apps\\Z   \r\n", "D:\\Apps\\Z"},
        {"a quoted value", "[T42setup]\r\npath=\"C:\\Quoted Dir\\T42\"\r\n", "C:\\Quoted Dir\\T42"},
        {"a value over 2047 characters", "[T42setup]\r\npath=" + std::string(3000, 'x') + "\r\n",
         std::string(2047, 'x')},
    };
    for (const ConfigCase& c : cases) {
        SCOPED_TRACE(c.what);
        Started started = StartWith(c.ini);
        EXPECT_EQ(started.target, driver::Widen(c.target));
        EXPECT_EQ(started.caption, L"_setup");
    }
}

TEST(Startup, CaptionIsTheExecutablesNameWithoutItsExtension) {
    EXPECT_EQ(StartWith(std::nullopt, "my.setup.exe").caption, L"my.setup");
    EXPECT_EQ(StartWith(std::nullopt, "Instaluj T42.exe").caption, L"Instaluj T42");
}

TEST(Startup, MissingManifestIsReportedAndTheWindowsStillComeUp) {
    TempDir dir("nomanifest");
    driver::CopyFileTo(SetupExe("_setup_nomanifest.exe"), dir / "_setup.exe");
    Process setup(dir / "_setup.exe", dir.Path());

    HWND box = driver::WaitDialog(setup, L"#32770", L"_setup");
    ASSERT_NE(box, nullptr) << "an error box titled with the application's name";
    HWND message = driver::ControlByText(box, L"Static", L"Resource file_lst not found");
    EXPECT_NE(message, nullptr) << "the box says which resource is missing";
    driver::Screenshot(box, driver::ArtifactsDir() + "\\startup-missing-manifest.png");
    HWND ok = driver::Control(box, IDOK);
    ASSERT_NE(ok, nullptr);
    driver::Click(ok);

    HWND form = driver::WaitWindow(setup, L"TForm2");
    ASSERT_NE(form, nullptr) << "the main window comes up after the error";
    EXPECT_EQ(driver::Text(form), L"_setup") << "the caption was set before the manifest was read";
    EXPECT_EQ(driver::Text(driver::Control(form, IDC_EDIT1)), driver::Widen(DefaultTarget()));
    std::vector<std::wstring> welcome = driver::Lines(driver::Control(form, IDC_M1));
    ASSERT_FALSE(welcome.empty());
    EXPECT_EQ(welcome.back(), driver::PolishLocale() ? L"wersja _________" : L"version _________")
        << "the version stays nine underscores";
    PostMessageW(form, WM_CLOSE, 0, 0);
    EXPECT_TRUE(setup.WaitExit(10000));
    EXPECT_EQ(setup.ExitCode(), 0u);
}

TEST(Startup, CreatesTheFourWindowsOfTheirClasses) {
    TempDir dir("classes");
    driver::CopyFileTo(SetupExe(), dir / "_setup.exe");
    Process setup(dir / "_setup.exe", dir.Path());
    HWND form = driver::WaitWindow(setup, L"TForm2");
    ASSERT_NE(form, nullptr);
    for (const wchar_t* dialog : {L"TForm3", L"TFormLicencja", L"TFormLicencjaE"}) {
        HWND window = FindWindowW(dialog, nullptr);
        ASSERT_NE(window, nullptr) << driver::Narrow(dialog);
        DWORD owner = 0;
        GetWindowThreadProcessId(window, &owner);
        EXPECT_EQ(owner, setup.Id());
        EXPECT_FALSE(IsWindowVisible(window)) << "dialogs stay hidden until shown modally";
    }
    PostMessageW(form, WM_CLOSE, 0, 0);
    EXPECT_TRUE(setup.WaitExit(10000));
}

}  // namespace
