// Start-up of the real _setup.exe, copied beside different t42.ini files: the window caption and
// the target folder as a user sees them.
#include <gtest/gtest.h>
#include <windows.h>
// after windows.h
#include <tlhelp32.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "Driver.h"
#include "InstallSupport.h"
#include "StepHold.h"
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
        {"a value over 2047 characters", "[T42setup]\r\npath=C:\\" + std::string(3000, 'x') + "\r\n",
         "C:\\" + std::string(2044, 'x')},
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

// The common controls load on a thread of their own while the main window is made. Two threads
// that each wait for what the other holds would leave a start without a window: under Wine, one
// start in ten hung so while the thread started before the display driver was loaded. Hence many
// starts in a row, each one to its window.
TEST(Startup, ShowsItsWindowAtEveryStart) {
    TempDir dir("every");
    driver::CopyFileTo(SetupExe(), dir / "_setup.exe");
    const int kStarts = 30;
    int withoutWindow = 0;
    for (int start = 0; start < kStarts; ++start) {
        Process setup(dir / "_setup.exe", dir.Path());
        HWND form = driver::WaitWindow(setup, L"TForm2");
        if (!form) {
            ++withoutWindow;  // ended when setup goes
            continue;
        }
        PostMessageW(form, WM_CLOSE, 0, 0);
        EXPECT_TRUE(setup.WaitExit(10000));
    }
    EXPECT_EQ(withoutWindow, 0) << "of " << kStarts << " starts";
}

// The main window shows first; the three dialogs are made right after its first paint, before
// the program takes any input: once it waits for the user, all four exist.
TEST(Startup, CreatesTheFourWindowsOfTheirClasses) {
    TempDir dir("classes");
    driver::CopyFileTo(SetupExe(), dir / "_setup.exe");
    Process setup(dir / "_setup.exe", dir.Path());
    HWND form = driver::WaitWindow(setup, L"TForm2");
    ASSERT_NE(form, nullptr);
    driver::Wait(setup);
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

// The gauge and the OK button are hidden at start and made after the first paint as well: once
// the program waits for the user they exist, hidden, each in its designed place among its
// panel's children (the order that Tab and a screen reader follow).
TEST(Startup, MakesTheHiddenControlsInTheirDesignedPlace) {
    TempDir dir("hidden");
    driver::CopyFileTo(SetupExe(), dir / "_setup.exe");
    Process setup(dir / "_setup.exe", dir.Path());
    HWND form = driver::WaitWindow(setup, L"TForm2");
    ASSERT_NE(form, nullptr);
    driver::Wait(setup);
    struct Panel {
        int id;
        std::vector<int> children;  // in their order
    };
    const Panel panels[] = {
        {IDC_PANEL2, {IDC_M1, IDC_PANEL3, IDC_RG1, IDC_G1}},
        {IDC_PANEL5, {IDC_BTNDALEJ, IDC_BTNKONIEC, IDC_BTNOK}},
    };
    for (const Panel& panel : panels) {
        HWND window = driver::Control(form, panel.id);
        ASSERT_NE(window, nullptr) << panel.id;
        std::vector<int> children;
        for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
            children.push_back(GetDlgCtrlID(child));
        }
        EXPECT_EQ(children, panel.children) << "the children of panel " << panel.id;
    }
    for (int id : {IDC_G1, IDC_BTNOK}) {
        HWND control = driver::Control(form, id);
        ASSERT_NE(control, nullptr) << id;
        EXPECT_FALSE(driver::Visible(control)) << id << " stays hidden until the installation shows it";
    }
    PostMessageW(form, WM_CLOSE, 0, 0);
    EXPECT_TRUE(setup.WaitExit(10000));
}

// The licence text of a language, as its file in the sources holds it.
std::wstring AgreementText(int language) {
    std::string file = language == 0 ? "LicencjaT42.txt" : "LicencjaT42e.txt";
    std::wstring text =
        driver::Widen(driver::ReadFile(driver::Env("T42_SOURCE_DIR") + "\\forms\\licence\\" + file), CP_UTF8);
    std::wstring lines;
    for (wchar_t c : text) lines += c == L'\n' ? std::wstring(L"\r\n") : std::wstring(1, c);
    while (!lines.empty() && (lines.back() == L'\n' || lines.back() == L'\r')) lines.pop_back();
    return lines;
}

// A click on Next posted the moment the main window shows: the dialogs made after its first paint
// exist before the click acts, so it opens the licence of the language shown, with its text. The
// program is held right after the window shows (StepHold.h), so the click comes before the first
// paint on any machine.
TEST(Startup, NextPostedAsTheWindowShowsOpensTheLicence) {
    const int language = driver::PolishLocale() ? 0 : 1;
    TempDir dir("next-at-once");
    driver::CopyFileTo(driver::BuildDir() + "\\_setup_steps.exe", dir / "_setup.exe");
    stephold::StepHold showing("shown", 1);
    std::optional<Process> started;
    {
        stephold::HoldEnvironment holds({&showing});
        started.emplace(dir / "_setup.exe", dir.Path());
    }
    Process& setup = *started;
    ASSERT_TRUE(showing.WaitReached(setup)) << "the program did not come to the showing of its window";
    HWND form = driver::WaitWindow(setup, L"TForm2");
    ASSERT_NE(form, nullptr);
    driver::Click(driver::Control(form, IDC_BTNDALEJ));
    showing.Release();

    HWND licence = driver::WaitWindow(setup, language == 0 ? L"TFormLicencja" : L"TFormLicencjaE");
    ASSERT_NE(licence, nullptr) << "the licence dialog of the language shown";
    std::wstring shown = driver::Text(driver::Control(licence, IDC_LIC_MEMO1));
    while (!shown.empty() && (shown.back() == L'\n' || shown.back() == L'\r')) shown.pop_back();
    EXPECT_EQ(shown, AgreementText(language));
    driver::Click(driver::Control(licence, IDC_LIC_BITBTN2));  // Cancel
    EXPECT_TRUE(driver::WaitGone(licence));
    PostMessageW(form, WM_CLOSE, 0, 0);
    EXPECT_TRUE(setup.WaitExit(10000));
}

// The names of the DLLs loaded in a process, in lower case.
std::vector<std::wstring> LoadedDlls(const Process& process) {
    std::vector<std::wstring> names;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE | TH32CS_SNAPMODULE32, process.Id());
    if (snapshot == INVALID_HANDLE_VALUE) return names;
    MODULEENTRY32W module{};
    module.dwSize = sizeof(module);
    for (BOOL more = Module32FirstW(snapshot, &module); more; more = Module32NextW(snapshot, &module)) {
        std::wstring name = module.szModule;
        std::transform(name.begin(), name.end(), name.begin(), [](wchar_t c) { return towlower(c); });
        names.push_back(name);
    }
    CloseHandle(snapshot);
    return names;
}

bool Loaded(const std::vector<std::wstring>& dlls, const wchar_t* name) {
    return std::find(dlls.begin(), dlls.end(), name) != dlls.end();
}

// The shell is used only after the installation (the registry import, the links' folders): its
// DLL is not loaded while the main window shows. (COM's ole32 is not imported either, which
// static.imports checks, but Wine's own imm32 loads it with a program's first window.)
TEST(Startup, LoadsTheShellOnlyAfterTheWindowShows) {
    TempDir dir("lazy-dlls");
    driver::CopyFileTo(driver::BuildDir() + "\\_setup_steps.exe", dir / "_setup.exe");
    stephold::StepHold showing("shown", 1);
    std::optional<Process> started;
    {
        stephold::HoldEnvironment holds({&showing});
        started.emplace(dir / "_setup.exe", dir.Path());
    }
    Process& setup = *started;
    ASSERT_TRUE(showing.WaitReached(setup)) << "the program did not come to the showing of its window";
    std::vector<std::wstring> shown = LoadedDlls(setup);
    ASSERT_TRUE(Loaded(shown, L"user32.dll")) << "the process's DLLs can be listed";
    EXPECT_FALSE(Loaded(shown, L"shell32.dll")) << "shell32.dll is loaded before the main window shows";
    showing.Release();
    HWND form = driver::WaitWindow(setup, L"TForm2");
    ASSERT_NE(form, nullptr);
    PostMessageW(form, WM_CLOSE, 0, 0);
    EXPECT_TRUE(setup.WaitExit(10000));
}

// The shortcut dialog is made after the main window showed its language: it is written then, in
// the language shown at start, with no language chosen by the user.
TEST(Startup, ShortcutDialogSpeaksTheLanguageShownAtStart) {
    const int language = driver::PolishLocale() ? 0 : 1;
    const wchar_t* const kCaption[2] = {L"Skróty", L"Shorcut"};
    const wchar_t* const kDesktop[2] = {L"na Pulpicie", L"Desktop"};
    const wchar_t* const kNo[2] = {L"Nie", L"No"};
    TempDir dir("shortcut-language");
    const std::string target = dir / "target";
    driver::CopyFileTo(SetupExe(), dir / "_setup.exe");
    driver::WriteFile(dir / "t42.ini", "[T42setup]\r\npath=" + target + "\r\n");
    struct Cleanup {
        std::string target;
        ~Cleanup() { install::DeleteUserValue(install::kLocalesKey, target + "\\tekon42.exe"); }
    } cleanup{target};
    Process setup(dir / "_setup.exe", dir.Path());
    HWND form = driver::WaitWindow(setup, L"TForm2");
    ASSERT_NE(form, nullptr);
    driver::Wait(setup);
    driver::Click(driver::Control(form, IDC_BTNDALEJ));
    HWND licence = driver::WaitWindow(setup, language == 0 ? L"TFormLicencja" : L"TFormLicencjaE");
    ASSERT_NE(licence, nullptr);
    driver::Click(driver::Control(licence, IDC_LIC_RADIOBUTTON1));
    ASSERT_TRUE(driver::WaitFor([&] { return driver::Enabled(driver::Control(licence, IDC_LIC_BITBTN1)); }));
    driver::Click(driver::Control(licence, IDC_LIC_BITBTN1));
    HWND shortcuts = driver::WaitWindow(setup, L"TForm3", 60000);
    ASSERT_NE(shortcuts, nullptr) << "the installation succeeds";

    EXPECT_EQ(driver::Text(shortcuts), kCaption[language]);
    EXPECT_EQ(driver::Text(driver::Control(shortcuts, IDC_F3_CHECKBOX1)), kDesktop[language]);
    EXPECT_EQ(driver::Text(driver::Control(shortcuts, IDC_F3_BITBTN2)), kNo[language]);
    driver::Click(driver::Control(shortcuts, IDC_F3_BITBTN2));
    EXPECT_TRUE(driver::WaitFor([&] { return driver::Visible(driver::Control(form, IDC_BTNOK)); }));
    PostMessageW(form, WM_CLOSE, 0, 0);
    EXPECT_TRUE(setup.WaitExit(10000));
}

}  // namespace
