// The shortcut dialog of the real _setup.exe at the end of a successful installation: each way
// of closing it with each choice of boxes, the links that result (read back from the prefix's
// Desktop and Start-menu Programs folders), its texts in the last language chosen, and an error
// raised while making the desktop link.
#include <gtest/gtest.h>
#include <windows.h>

// After windows.h, which it needs.
#include <shellapi.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Driver.h"
#include "InstallSupport.h"
#include "forms/ControlIds.h"

namespace {

using driver::Process;
using driver::TempDir;

struct DialogTexts {
    const wchar_t* caption;
    const wchar_t* group;
    const wchar_t* desktop;
    const wchar_t* startMenu;
    const wchar_t* yes;
    const wchar_t* no;
};

const DialogTexts kTexts[2] = {
    {L"Skróty", L"Utwórz skrót do programu:", L"na Pulpicie", L"w Menu Start", L"Tak", L"Nie"},
    {L"Shorcut", L"Create shortcut:", L"Desktop", L"Start Menu", L"Yes", L"No"},
};

enum class Closing { YesClicked, YesByEnter, NoClicked, Escape, CloseBox };

struct ShortcutCase {
    const char* name;
    std::vector<int> languages;  // chosen on the main window in this order; the last one installs
    bool desktopBox, startMenuBox;
    Closing closing;
    bool desktopLink, startMenuLink;
};

const ShortcutCase kCases[] = {
    {"BothBoxesYes", {1, 0}, true, true, Closing::YesClicked, true, true},
    {"BothBoxesEnter", {1}, true, true, Closing::YesByEnter, true, true},
    {"DesktopOnlyYes", {1}, true, false, Closing::YesClicked, true, false},
    {"StartMenuOnlyYes", {0}, false, true, Closing::YesClicked, false, true},
    {"NoBoxYes", {0, 1}, false, false, Closing::YesClicked, false, false},
    {"BothBoxesNo", {0}, true, true, Closing::NoClicked, false, false},
    {"BothBoxesEscape", {1}, true, true, Closing::Escape, false, false},
    {"BothBoxesCloseBox", {0}, true, true, Closing::CloseBox, false, false},
};

// An installation into a fresh folder with a space in its name, up to the shortcut dialog. The
// links it may make are removed before and after, and so is the locale value of an English run.
class ShortcutDialog : public ::testing::Test {
protected:
    void SetUp() override {
        CoInitialize(nullptr);
        desktop_ = install::ShellFolder("Desktop");
        programs_ = install::ShellFolder("Programs");
        ASSERT_FALSE(desktop_.empty());
        ASSERT_FALSE(programs_.empty());
        groupExisted_ = driver::DirExists(Group());
        RemoveLinks();
        driver::CopyFileTo(driver::BuildDir() + "\\_setup.exe", dir_ / "_setup.exe");
    }
    void TearDown() override {
        process_.reset();
        RemoveLinks();
        if (!groupExisted_) RemoveDirectoryA(Group().c_str());
        install::DeleteUserValue(install::kLocalesKey, target_ + "\\tekon42.exe");
        CoUninitialize();
    }

    std::string Group() const { return programs_ + "\\Vemar"; }
    std::string DesktopLink() const { return desktop_ + "\\Tekon42.lnk"; }
    std::string StartMenuLink() const { return Group() + "\\Tekon42.lnk"; }
    void RemoveLinks() const {
        DeleteFileA(DesktopLink().c_str());
        DeleteFileA(StartMenuLink().c_str());
    }

    HWND operator[](int id) const { return driver::Control(form_, id); }

    // Installs with the languages chosen in turn and waits for the shortcut dialog.
    HWND InstallUpToShortcuts(const std::vector<int>& languages) {
        driver::WriteFile(dir_ / "t42.ini", "[T42setup]\r\npath=" + target_ + "\r\n");
        process_ = std::make_unique<Process>(dir_ / "_setup.exe", dir_.Path());
        form_ = driver::WaitWindow(*process_, L"TForm2");
        if (!form_) return nullptr;
        driver::Wait(*process_);
        for (int language : languages) {
            driver::Click((*this)[language == 0 ? IDC_RG1_ITEM0 : IDC_RG1_ITEM1]);
            driver::Wait(*process_);
        }
        driver::Click((*this)[IDC_BTNDALEJ]);
        HWND licence = driver::WaitWindow(*process_, languages.back() == 0 ? L"TFormLicencja" : L"TFormLicencjaE");
        if (!licence) return nullptr;
        driver::Click(driver::Control(licence, IDC_LIC_RADIOBUTTON1));
        if (!driver::WaitFor([&] { return driver::Enabled(driver::Control(licence, IDC_LIC_BITBTN1)); })) {
            return nullptr;
        }
        driver::Click(driver::Control(licence, IDC_LIC_BITBTN1));
        HWND dialog = driver::WaitWindow(*process_, L"TForm3", 60000);
        if (dialog) driver::Wait(*process_);
        return dialog;
    }

    // The dialog has gone and the main window shows the installed state: only OK is left.
    void ExpectInstalledState(HWND dialog) {
        ASSERT_TRUE(driver::WaitGone(dialog));
        ASSERT_TRUE(driver::WaitFor([&] { return driver::Visible((*this)[IDC_BTNOK]); }));
        ASSERT_TRUE(driver::Wait(*process_));
        EXPECT_TRUE(driver::Enabled(form_));
        EXPECT_FALSE(driver::Visible((*this)[IDC_BTNKONIEC]));
        EXPECT_FALSE(driver::Enabled((*this)[IDC_BTNDALEJ]));
        EXPECT_FALSE(driver::Enabled((*this)[IDC_BUTTON1]));
        EXPECT_TRUE(driver::FileExists(target_ + "\\Tekon42.exe"));
    }

    void ExpectLink(const std::string& file, bool made) {
        SCOPED_TRACE(file);
        std::optional<install::Link> link = install::ReadLink(file);
        ASSERT_EQ(link.has_value(), made);
        if (!made) return;
        EXPECT_EQ(link->path, target_ + "\\Tekon42.exe");
        EXPECT_EQ(link->arguments, " ");
        EXPECT_EQ(link->workingDirectory, target_);
    }

    void Finish() {
        driver::Click((*this)[IDC_BTNOK]);
        EXPECT_TRUE(process_->WaitExit(10000));
    }

    TempDir dir_{"shortcuts"};
    std::string target_ = dir_ / "Vemar T42";
    std::string desktop_, programs_;
    bool groupExisted_ = false;
    std::unique_ptr<Process> process_;
    HWND form_ = nullptr;
};

class ShortcutCases : public ShortcutDialog, public ::testing::WithParamInterface<ShortcutCase> {};

TEST_P(ShortcutCases, MakesTheChosenLinksOnlyWithYes) {
    const ShortcutCase& c = GetParam();
    HWND dialog = InstallUpToShortcuts(c.languages);
    ASSERT_NE(dialog, nullptr) << "the shortcut dialog follows a successful installation";
    EXPECT_FALSE(driver::Enabled(form_)) << "the main window waits while the dialog shows";

    const DialogTexts& texts = kTexts[c.languages.back()];
    EXPECT_EQ(driver::Text(dialog), texts.caption);
    EXPECT_EQ(driver::Text(driver::Control(dialog, IDC_F3_GROUPBOX1)), texts.group);
    EXPECT_EQ(driver::Text(driver::Control(dialog, IDC_F3_CHECKBOX1)), texts.desktop);
    EXPECT_EQ(driver::Text(driver::Control(dialog, IDC_F3_CHECKBOX2)), texts.startMenu);
    EXPECT_EQ(driver::Text(driver::Control(dialog, IDC_F3_BITBTN1)), texts.yes);
    EXPECT_EQ(driver::Text(driver::Control(dialog, IDC_F3_BITBTN2)), texts.no);

    // Both boxes start checked; a click clears one.
    for (auto [id, wanted] : {std::pair{IDC_F3_CHECKBOX1, c.desktopBox}, std::pair{IDC_F3_CHECKBOX2, c.startMenuBox}}) {
        HWND box = driver::Control(dialog, id);
        EXPECT_TRUE(driver::Checked(box));
        if (!wanted) {
            driver::Click(box);
            EXPECT_TRUE(driver::WaitFor([&] { return !driver::Checked(box); })) << "box " << id;
        }
    }
    driver::Wait(*process_);

    switch (c.closing) {
        case Closing::YesClicked:
            driver::Click(driver::Control(dialog, IDC_F3_BITBTN1));
            break;
        case Closing::YesByEnter:
            driver::Key(dialog, VK_RETURN);
            break;
        case Closing::NoClicked:
            driver::Click(driver::Control(dialog, IDC_F3_BITBTN2));
            break;
        case Closing::Escape:
            driver::Key(dialog, VK_ESCAPE);
            break;
        case Closing::CloseBox:
            driver::CloseBox(dialog);
            break;
    }
    ExpectInstalledState(dialog);
    EXPECT_EQ(driver::FindDialog(*process_, L"#32770"), nullptr) << "no error box";
    ExpectLink(DesktopLink(), c.desktopLink);
    ExpectLink(StartMenuLink(), c.startMenuLink);
    Finish();
}

INSTANTIATE_TEST_SUITE_P(Closings, ShortcutCases, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A value under HKEY_CURRENT_USER made a REG_DWORD while this lives; the original value, or its
// absence, comes back at the end. The UI runs of a prefix take turns and the unit tests use
// their own registry, so nothing else depends on the value meanwhile.
class DwordInPlaceOf {
public:
    DwordInPlaceOf(const char* key, const char* name) : name_(name) {
        if (RegOpenKeyExA(HKEY_CURRENT_USER, key, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, &key_) != ERROR_SUCCESS) {
            key_ = nullptr;
            return;
        }
        DWORD size = 0;
        had_ = RegQueryValueExA(key_, name, nullptr, &type_, nullptr, &size) == ERROR_SUCCESS;
        original_.resize(size);
        if (had_ && RegQueryValueExA(key_, name, nullptr, &type_, original_.data(), &size) != ERROR_SUCCESS) return;
        DWORD number = 1;
        replaced_ = RegSetValueExA(key_, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof(number)) ==
                    ERROR_SUCCESS;
    }
    DwordInPlaceOf(const DwordInPlaceOf&) = delete;
    DwordInPlaceOf& operator=(const DwordInPlaceOf&) = delete;
    ~DwordInPlaceOf() {
        if (replaced_ && had_) {
            RegSetValueExA(key_, name_, 0, type_, original_.data(), static_cast<DWORD>(original_.size()));
        } else if (replaced_) {
            RegDeleteValueA(key_, name_);
        }
        if (key_) RegCloseKey(key_);
    }
    bool Active() const { return replaced_; }

private:
    const char* name_;
    HKEY key_ = nullptr;
    bool had_ = false;
    DWORD type_ = REG_NONE;
    std::vector<BYTE> original_;
    bool replaced_ = false;
};

const char kUserShellFolders[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";

TEST_F(ShortcutDialog, DesktopErrorIsShownSkipsTheStartMenuAndStillCloses) {
    HWND dialog = InstallUpToShortcuts({driver::PolishLocale() ? 0 : 1});
    ASSERT_NE(dialog, nullptr);
    {
        // Wine's shell rewrites "Shell Folders" from "User Shell Folders" whenever it looks a
        // folder up, as the link's SetPath does before the program reads the value: spoil both.
        DwordInPlaceOf source(kUserShellFolders, "Desktop");
        DwordInPlaceOf desktop(install::kShellFolders, "Desktop");
        ASSERT_TRUE(source.Active());
        ASSERT_TRUE(desktop.Active());
        driver::Click(driver::Control(dialog, IDC_F3_BITBTN1));

        HWND box = driver::WaitDialog(*process_, L"#32770", L"_setup");
        ASSERT_NE(box, nullptr) << "the error box titled with the application's name";
        EXPECT_NE(driver::ControlByText(box, L"Static", L"Invalid data type for 'Desktop'"), nullptr);
        driver::Screenshot(box, driver::ArtifactsDir() + "\\shortcuts-desktop-error.png");
        HWND ok = driver::Control(box, IDOK);
        ASSERT_NE(ok, nullptr);
        driver::Click(ok);
        ASSERT_TRUE(driver::WaitGone(box));
    }
    EXPECT_EQ(install::ShellFolder("Desktop"), desktop_) << "the original value is back";
    ExpectInstalledState(dialog);
    EXPECT_EQ(driver::FindDialog(*process_, L"#32770"), nullptr) << "exactly one error box";
    ExpectLink(DesktopLink(), false);
    ExpectLink(StartMenuLink(), false);
    Finish();
}

// A string value under HKEY_CURRENT_USER replaced by a wide one while this lives; the original
// value, or its absence, comes back at the end.
class StringInPlaceOf {
public:
    StringInPlaceOf(const char* key, const wchar_t* name, const std::wstring& value) : name_(name) {
        if (RegOpenKeyExA(HKEY_CURRENT_USER, key, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, &key_) != ERROR_SUCCESS) {
            key_ = nullptr;
            return;
        }
        DWORD size = 0;
        had_ = RegQueryValueExW(key_, name, nullptr, &type_, nullptr, &size) == ERROR_SUCCESS;
        original_.resize(size);
        if (had_ && RegQueryValueExW(key_, name, nullptr, &type_, original_.data(), &size) != ERROR_SUCCESS) return;
        replaced_ = RegSetValueExW(key_, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                   static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
    }
    StringInPlaceOf(const StringInPlaceOf&) = delete;
    StringInPlaceOf& operator=(const StringInPlaceOf&) = delete;
    ~StringInPlaceOf() {
        if (replaced_ && had_) {
            RegSetValueExW(key_, name_, 0, type_, original_.data(), static_cast<DWORD>(original_.size()));
        } else if (replaced_) {
            RegDeleteValueW(key_, name_);
        }
        if (key_) RegCloseKey(key_);
    }
    bool Active() const { return replaced_; }

private:
    const wchar_t* name_;
    HKEY key_ = nullptr;
    bool had_ = false;
    DWORD type_ = REG_NONE;
    std::vector<BYTE> original_;
    bool replaced_ = false;
};

// The full path of the program that made a top-level window of that class, waiting up to 20 s;
// "" when none came up.
std::wstring ProgramOfWindow(const wchar_t* className) {
    HWND window = nullptr;
    if (!driver::WaitFor([&] { return (window = FindWindowW(className, nullptr)) != nullptr; }, 20000)) return L"";
    DWORD id = 0;
    GetWindowThreadProcessId(window, &id);
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id);
    wchar_t path[MAX_PATH * 2] = L"";
    DWORD size = MAX_PATH * 2;
    if (process) {
        if (!QueryFullProcessImageNameW(process, 0, path, &size)) path[0] = L'\0';
        CloseHandle(process);
    }
    PostMessageW(window, WM_CLOSE, 0, 0);
    driver::WaitFor([&] { return !IsWindow(window); });
    return path;
}

// A profile whose folder the system code page cannot hold ("C:\Users\Łukasz" on a Western
// system, where it would be read back best-fit mapped as "Lukasz"): the desktop link is made in
// it, through its wide name, and starts the installed program.
TEST_F(ShortcutDialog, DesktopLinkInAFolderTheCodePageCannotHoldStartsTheProgram) {
    const std::wstring profile = driver::Widen(dir_.Path()) + L"\\\u0141ukasz";
    const std::wstring desktop = profile + L"\\Desktop";
    ASSERT_TRUE(CreateDirectoryW(profile.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW(desktop.c_str(), nullptr));
    if (!driver::PolishLocale()) {
        ASSERT_NE(driver::Widen(driver::Narrow(desktop)), desktop) << "the name does not fit the system code page";
    }
    const std::wstring link = desktop + L"\\Tekon42.lnk";
    {
        // Wine's shell rewrites "Shell Folders" from "User Shell Folders" whenever it looks a
        // folder up: both name the profile's desktop.
        StringInPlaceOf source(kUserShellFolders, L"Desktop", desktop);
        StringInPlaceOf value(install::kShellFolders, L"Desktop", desktop);
        ASSERT_TRUE(source.Active());
        ASSERT_TRUE(value.Active());
        HWND dialog = InstallUpToShortcuts({1});
        ASSERT_NE(dialog, nullptr);
        driver::Click(driver::Control(dialog, IDC_F3_BITBTN1));
        ExpectInstalledState(dialog);
        EXPECT_EQ(driver::FindDialog(*process_, L"#32770"), nullptr) << "no error box";
    }
    ASSERT_NE(GetFileAttributesW(link.c_str()), INVALID_FILE_ATTRIBUTES) << "no link on the profile's desktop";
    std::optional<install::Link> read = install::ReadLink(link);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->path, target_ + "\\Tekon42.exe");
    EXPECT_EQ(read->workingDirectory, target_);

    // Opened as a user would, from the desktop.
    INT_PTR opened =
        reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, nullptr, link.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    EXPECT_GT(opened, 32);
    std::wstring program = ProgramOfWindow(L"TTekon42Standin");
    CharLowerW(program.data());
    std::wstring expected = driver::Widen(target_ + "\\tekon42.exe");
    CharLowerW(expected.data());
    EXPECT_EQ(program, expected) << "the link did not start the installed program";
    DeleteFileW(link.c_str());
    Finish();
}

}  // namespace
