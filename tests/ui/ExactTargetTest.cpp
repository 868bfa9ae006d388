// The target folder as the installation uses it: one exact string, made canonical at Next, that
// names the files, the locale value and the links as the installed program's own path is
// named; a folder the system code page cannot hold is refused before anything is made.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Driver.h"
#include "InstallSupport.h"
#include "SetupRun.h"
#include "forms/ControlIds.h"
#include "ui/FolderDialog.h"

namespace {

using setuprun::SetupRun;

bool WideDirExists(const std::wstring& path) {
    DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool WideFileExists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::string Utf8(const std::wstring& text) { return driver::Narrow(text, CP_UTF8); }

// t42.ini in UTF-8, as an editor saves it, naming folder.
std::string IniNaming(const std::wstring& folder) { return "\xEF\xBB\xBF[T42setup]\r\npath=" + Utf8(folder) + "\r\n"; }

// Next, with the licence of the language accepted (its state is kept between showings).
bool NextAndAccept(SetupRun& run, int language) {
    HWND licence = run.PressNextForLicence(language);
    if (!licence) return false;
    HWND next = driver::Control(licence, IDC_LIC_BITBTN1);
    if (driver::Enabled(next)) {
        driver::Click(next);
        return true;
    }
    return SetupRun::AcceptLicence(licence);
}

// Runs the installed program by its own path and asks it which language it came up in.
std::string InstalledLanguage(const std::string& target, const std::string& report) {
    DeleteFileA(report.c_str());
    std::string folder = target.back() == '\\' ? target : target + "\\";
    driver::Process application(folder + "tekon42.exe", target, "/language \"" + report + "\"");
    EXPECT_TRUE(application.WaitExit(20000));
    return driver::FileExists(report) ? driver::ReadFile(report) : "<no report>";
}

// The box of a refused folder, in each language of the installation.
const wchar_t* const kUnusableFirst[2] = {
    L"Nazwa folderu zawiera znaki, których zainstalowany program nie może używać: ",
    L"The folder name contains characters that the installed program cannot use: "};
const wchar_t* const kUnusableSecond[2] = {L". \rWybierz inny.", L". \rChoose another one."};

// Under code page 1252 (en) "ł" has no form, under 1250 (pl) "Å" has none; "ó" both have.
std::wstring RefusedName() { return driver::PolishLocale() ? L"Ålesund T42" : L"Zażółć lać"; }
std::wstring AcceptedName() { return driver::PolishLocale() ? L"Zażółć lać" : L"Zólc"; }

class UnusableFolder : public ::testing::TestWithParam<int> {};

TEST_P(UnusableFolder, IsRefusedBeforeAnythingIsMadeThenAnotherFolderInstalls) {
    const int language = GetParam();
    SetupRun run("unusable");
    const std::wstring parent = driver::Widen(run.Dir() / "Programy");
    const std::wstring refused = parent + L"\\" + RefusedName();
    ASSERT_TRUE(run.Start(IniNaming(refused)));
    ASSERT_EQ(driver::Text(run[IDC_EDIT1]), refused) << "t42.ini is read as written";
    run.ChooseLanguage(language);
    std::vector<std::wstring> welcome = run.M1();
    ASSERT_TRUE(NextAndAccept(run, language));

    HWND box = driver::WaitDialog(run.Process(), L"#32770", L"Błąd");
    ASSERT_NE(box, nullptr) << "an error box titled Błąd in either language";
    std::wstring expected = kUnusableFirst[language] + refused + kUnusableSecond[language];
    EXPECT_NE(driver::ControlByText(box, L"Static", expected), nullptr) << "the box names the folder as it is";
    driver::Screenshot(box, driver::ArtifactsDir() + "\\unusable-folder-" + driver::Env("T42_LANG") + "locale-" +
                                (language ? "en" : "pl") + ".png");
    driver::Click(driver::Control(box, IDOK));
    ASSERT_TRUE(driver::WaitGone(box));
    driver::Wait(run.Process());

    EXPECT_FALSE(WideDirExists(parent)) << "nothing is made, not even the parent";
    EXPECT_EQ(run.M1(), welcome);
    EXPECT_FALSE(driver::Visible(run[IDC_G1]));
    EXPECT_TRUE(driver::Enabled(run[IDC_BTNDALEJ]));
    EXPECT_TRUE(driver::Enabled(run[IDC_RG1_ITEM0]));
    EXPECT_TRUE(driver::Enabled(run[IDC_BUTTON1]));
    EXPECT_EQ(driver::Text(run[IDC_EDIT1]), refused);

    // A name the code page holds, with letters beyond ASCII, installs in the same run.
    const std::wstring accepted = parent + L"\\" + AcceptedName();
    run.SetTarget(driver::Narrow(accepted));
    SendMessageW(run[IDC_EDIT1], WM_SETTEXT, 0, reinterpret_cast<LPARAM>(accepted.c_str()));
    ASSERT_TRUE(NextAndAccept(run, language));
    HWND shortcuts = run.WaitShortcutDialog();
    ASSERT_NE(shortcuts, nullptr) << "the shortcut dialog follows a successful installation";
    ASSERT_TRUE(run.DeclineShortcuts(shortcuts));
    EXPECT_TRUE(WideFileExists(accepted + L"\\tekon42.exe"));
    EXPECT_FALSE(WideDirExists(refused));
}

INSTANTIATE_TEST_SUITE_P(Languages, UnusableFolder, ::testing::Values(0, 1),
                         [](const auto& info) { return info.param == 0 ? "Polish" : "English"; });

// English installations whose folder is written otherwise than the system names it: the value
// that makes the installed program come up in English must be named as the program's own path.
struct TargetCase {
    const char* name;
    // The folder as t42.ini gives it, from the setup's folder (which the run's working folder is
    // not), and the folder it names, as the system names it.
    std::function<std::string(const std::string& setup)> given;
    std::function<std::string(const std::string& setup)> canonical;
};

std::string ShortName(const std::string& path) {
    char buffer[MAX_PATH];
    DWORD length = GetShortPathNameA(path.c_str(), buffer, MAX_PATH);
    return length > 0 && length < MAX_PATH ? std::string(buffer, length) : "<no short name>";
}

std::string Slashed(std::string path) {
    for (char& c : path) c = c == '\\' ? '/' : c;
    return path;
}

const TargetCase kTargetCases[] = {
    {"TrailingSeparator", [](const std::string& s) { return s + "\\C T42\\"; },
     [](const std::string& s) { return s + "\\C T42"; }},
    {"ForwardSlashes", [](const std::string& s) { return Slashed(s + "\\Vemar\\T42"); },
     [](const std::string& s) { return s + "\\Vemar\\T42"; }},
    {"DotsAndADoubledSeparator", [](const std::string& s) { return s + "\\x\\..\\.\\\\T42"; },
     [](const std::string& s) { return s + "\\T42"; }},
    {"ShortName",
     [](const std::string& s) {
         CreateDirectoryA((s + "\\Folder programu T42").c_str(), nullptr);
         return ShortName(s + "\\Folder programu T42") + "\\Nowy";
     },
     [](const std::string& s) { return s + "\\Folder programu T42\\Nowy"; }},
    {"Relative", [](const std::string&) { return std::string("Obok instalatora\\T42"); },
     [](const std::string& s) { return s + "\\Obok instalatora\\T42"; }},
};

class ExactTarget : public ::testing::TestWithParam<TargetCase> {};

TEST_P(ExactTarget, EnglishInstallationComesUpInEnglish) {
    const TargetCase& c = GetParam();
    SetupRun run("exact");
    driver::TempDir work("exact-work");
    const std::string setup = run.Dir().Path();
    const std::string given = c.given(setup);
    const std::string canonical = c.canonical(setup);
    ASSERT_NE(given, canonical);
    run.SetTarget(canonical);
    ASSERT_TRUE(run.Start("[T42setup]\r\npath=" + given + "\r\n", driver::BuildDir() + "\\_setup.exe", work.Path()));
    run.ChooseLanguage(1);
    ASSERT_TRUE(NextAndAccept(run, 1));
    HWND shortcuts = run.WaitShortcutDialog();
    ASSERT_NE(shortcuts, nullptr) << "the shortcut dialog follows a successful installation";
    EXPECT_EQ(driver::Narrow(driver::Text(run[IDC_EDIT1])), canonical) << "the field shows the folder installed to";
    ASSERT_TRUE(run.DeclineShortcuts(shortcuts));

    EXPECT_TRUE(driver::FileExists(canonical + "\\tekon42.dll"));
    EXPECT_EQ(install::ReadUserString(install::kLocalesKey, canonical + "\\tekon42.exe").value_or("<none>"), "DLL");
    EXPECT_EQ(InstalledLanguage(canonical, work / "language.txt"), "en");
}

INSTANTIATE_TEST_SUITE_P(Folders, ExactTarget, ::testing::ValuesIn(kTargetCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

using setuprun::SetupRun;

std::wstring ListItem(HWND list, int index) {
    LRESULT length = SendMessageW(list, LB_GETTEXTLEN, index, 0);
    if (length < 0) return L"";
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    length = SendMessageW(list, LB_GETTEXT, index, reinterpret_cast<LPARAM>(text.data()));
    text.resize(length < 0 ? 0 : static_cast<size_t>(length));
    return text;
}

int FindItem(HWND list, const std::wstring& text) {
    LRESULT count = SendMessageW(list, LB_GETCOUNT, 0, 0);
    for (int index = 0; index < count; ++index) {
        if (ListItem(list, index) == text) return index;
    }
    return -1;
}

// The folder dialog refuses a name that the system code page cannot hold, whether typed into its
// field or opened in its list, with the box of the main window's language; it stays open, makes
// nothing, and the target stays as it was.
class FolderDialogRefusal : public ::testing::TestWithParam<int> {};

TEST_P(FolderDialogRefusal, RefusesTheNameInTheFieldAndInTheList) {
    const int language = GetParam();
    SetupRun run("refusal");
    driver::TempDir base("refusal-base");
    const std::wstring wideBase = driver::Widen(base.Path());
    const std::wstring listed = wideBase + L"\\" + RefusedName();
    ASSERT_TRUE(CreateDirectoryW(listed.c_str(), nullptr));
    ASSERT_TRUE(run.Start("[T42setup]\r\npath=" + base.Path() + "\r\n"));
    run.ChooseLanguage(language);
    driver::Click(run[IDC_BUTTON1]);
    HWND dialog = driver::WaitDialog(run.Process(), L"#32770", L"Wybierz folder");
    ASSERT_NE(dialog, nullptr);
    HWND field = driver::Control(dialog, IDC_FD_NAME);
    HWND folders = driver::Control(dialog, IDC_FD_FOLDERS);

    auto expectRefusal = [&](const std::wstring& folder) {
        HWND box = driver::WaitDialog(run.Process(), L"#32770", L"Błąd");
        ASSERT_NE(box, nullptr) << "the box of a refused folder";
        EXPECT_EQ(GetWindow(box, GW_OWNER), dialog) << "over the folder dialog";
        std::wstring expected = kUnusableFirst[language] + folder + kUnusableSecond[language];
        EXPECT_NE(driver::ControlByText(box, L"Static", expected), nullptr);
        driver::Click(driver::Control(box, IDOK));
        ASSERT_TRUE(driver::WaitGone(box));
        driver::Wait(run.Process());
        EXPECT_TRUE(driver::Visible(dialog)) << "the dialog stays open";
        EXPECT_EQ(driver::WaitDialog(run.Process(), L"#32770", L"Potwierdź", 0), nullptr)
            << "no question whether to create it";
    };

    // The list shows the folder by its real name; opening it is refused.
    int item = FindItem(folders, RefusedName());
    ASSERT_GE(item, 0) << "the folder is listed by its name";
    SendMessageW(folders, LB_SETCURSEL, item, 0);
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDC_FD_FOLDERS, LBN_DBLCLK), reinterpret_cast<LPARAM>(folders));
    expectRefusal(listed);
    EXPECT_EQ(driver::Text(field), wideBase) << "the dialog still shows the folder it showed";

    // A new folder of that name, typed: refused before the question, nothing is made.
    const std::wstring typed = wideBase + L"\\nowy\\" + RefusedName();
    SendMessageW(field, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(typed.c_str()));
    driver::Click(driver::Control(dialog, IDOK));
    expectRefusal(typed);
    EXPECT_EQ(driver::Text(field), typed);
    EXPECT_FALSE(WideDirExists(wideBase + L"\\nowy"));

    driver::Click(driver::Control(dialog, IDCANCEL));
    ASSERT_TRUE(driver::WaitGone(dialog));
    driver::Wait(run.Process());
    EXPECT_EQ(driver::Text(run[IDC_EDIT1]), wideBase);
    EXPECT_FALSE(WideDirExists(wideBase + L"\\nowy"));
}

INSTANTIATE_TEST_SUITE_P(Languages, FolderDialogRefusal, ::testing::Values(0, 1),
                         [](const auto& info) { return info.param == 0 ? "Polish" : "English"; });

}  // namespace

namespace {

using setuprun::SetupRun;

// An English installation to the root of a drive, chosen in the folder dialog's tree: the
// root keeps its one separator, and every name below it has one. The drive is mapped for this
// suite alone (tests/support/mapped_drive.sh), so its root can be filled.
TEST(DriveRootTarget, EnglishInstallationToARootComesUpInEnglish) {
    const std::string drive = driver::Env("T42_MAPPED_DRIVE");
    if (drive.empty()) GTEST_SKIP() << "run by the drive_root.* entries, which map a drive";
    const std::string root = drive + "\\";
    SetupRun run("drive-root");
    driver::TempDir work("drive-root-work");
    // The dialog opens on a folder of the drive; the first line of its tree is the drive's root.
    // (Wine lists in the drive list only the drives its mount manager made.)
    const std::string start = root + "start";
    ASSERT_TRUE(CreateDirectoryA(start.c_str(), nullptr));
    ASSERT_TRUE(run.Start("[T42setup]\r\npath=" + start + "\r\n"));
    run.ChooseLanguage(1);

    driver::Click(run[IDC_BUTTON1]);
    HWND dialog = driver::WaitDialog(run.Process(), L"#32770", L"Wybierz folder");
    ASSERT_NE(dialog, nullptr);
    HWND folders = driver::Control(dialog, IDC_FD_FOLDERS);
    SendMessageW(folders, LB_SETCURSEL, 0, 0);
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDC_FD_FOLDERS, LBN_DBLCLK), reinterpret_cast<LPARAM>(folders));
    HWND field = driver::Control(dialog, IDC_FD_NAME);
    ASSERT_TRUE(driver::WaitFor([&] {
        return _wcsicmp(driver::Text(field).c_str(), driver::Widen(root).c_str()) == 0;
    })) << driver::Narrow(driver::Text(field));
    driver::Click(driver::Control(dialog, IDOK));
    ASSERT_TRUE(driver::WaitGone(dialog)) << "a root exists: no question";
    driver::Wait(run.Process());
    const std::string chosen = driver::Narrow(driver::Text(run[IDC_EDIT1]));
    ASSERT_EQ(_stricmp(chosen.c_str(), root.c_str()), 0) << chosen;

    ASSERT_TRUE(NextAndAccept(run, 1));
    HWND shortcuts = run.WaitShortcutDialog();
    ASSERT_NE(shortcuts, nullptr) << "the shortcut dialog follows a successful installation";
    ASSERT_TRUE(run.DeclineShortcuts(shortcuts));
    EXPECT_EQ(driver::Narrow(driver::Text(run[IDC_EDIT1])), chosen) << "a root keeps its separator";
    EXPECT_TRUE(driver::FileExists(chosen + "tekon42.dll"));
    EXPECT_EQ(install::ReadUserString(install::kLocalesKey, chosen + "tekon42.exe").value_or("<none>"), "DLL");
    EXPECT_FALSE(install::ReadUserString(install::kLocalesKey, chosen + "\\tekon42.exe").has_value());
    EXPECT_EQ(InstalledLanguage(chosen, work / "language.txt"), "en");
    install::DeleteUserValue(install::kLocalesKey, chosen + "tekon42.exe");
    install::DeleteUserValue(install::kLocalesKey, chosen + "\\tekon42.exe");
}

}  // namespace
