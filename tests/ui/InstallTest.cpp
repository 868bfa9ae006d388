// Whole installations through the real _setup.exe, driven like a user: licence, Next, the
// shortcut dialog; then the files, the locale value, the registry import and the links are
// checked from outside.
#include <gtest/gtest.h>
#include <objbase.h>
#include <objidl.h>
#include <shlobj.h>

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Driver.h"
#include "InstallSupport.h"
#include "forms/ControlIds.h"

namespace {

using driver::Process;
using driver::TempDir;
using install::DeleteUserValue;
using install::kLocalesKey;
using install::Link;
using install::ReadLink;
using install::ReadUserString;
using install::ShellFolder;

std::string PayloadDir() { return driver::Env("T42_PAYLOAD_DIR"); }

// The installed file set of a language: installed name (letter case as it must be on disk) to
// the payload file whose bytes it holds.
std::map<std::string, std::string> ExpectedFiles(int language) { return install::VariantFiles(language); }

void ExpectInstalledVariant(const std::string& target, int language) {
    std::map<std::string, std::string> expected = ExpectedFiles(language);
    std::set<std::string> names;
    for (const auto& entry : expected) names.insert(entry.first);
    std::set<std::string> found;  // spelled as the directory entries are
    driver::WalkTree(target, [&](const std::string& relative, const WIN32_FIND_DATAA& entry) {
        if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) found.insert(relative);
    });
    EXPECT_EQ(found, names);
    for (const auto& [installed, source] : expected) {
        if (!found.count(installed)) continue;
        EXPECT_TRUE(driver::ReadFile(target + "\\" + installed) == driver::ReadFile(PayloadDir() + "\\" + source))
            << installed << " holds the bytes of " << source;
    }
}

// The setup program copied into a fresh folder, with its t42.ini; the working folder is another
// fresh folder. Both hold a planted regedit.exe that leaves a trace if it ever runs.
class InstallTest : public ::testing::Test {
protected:
    void SetUp() override {
        CoInitialize(nullptr);
        driver::CopyFileTo(driver::BuildDir() + "\\_setup.exe", dir_ / "_setup.exe");
        CreateDirectoryA((dir_ / "work").c_str(), nullptr);
        std::string planted = driver::BuildDir() + "\\tests\\support\\planted.exe";
        driver::CopyFileTo(planted, dir_ / "regedit.exe");
        driver::CopyFileTo(planted, dir_ / "work\\regedit.exe");
    }
    void TearDown() override {
        process_.reset();
        if (!target_.empty()) DeleteUserValue(kLocalesKey, target_ + "\\tekon42.exe");
        RegDeleteTreeA(HKEY_CURRENT_USER, importKey_.c_str());
        for (const std::string& link :
             {ShellFolder("Desktop") + "\\Tekon42.lnk", ShellFolder("Programs") + "\\Vemar\\Tekon42.lnk"}) {
            DeleteFileA(link.c_str());
        }
        CoUninitialize();
    }

    void Start(const std::string& ini) {
        driver::WriteFile(dir_ / "t42.ini", ini);
        process_ = std::make_unique<Process>(dir_ / "_setup.exe", dir_ / "work");
        form_ = driver::WaitWindow(*process_, L"TForm2");
        ASSERT_NE(form_, nullptr);
        driver::Wait(*process_);
    }
    HWND operator[](int id) const { return driver::Control(form_, id); }

    void ChooseLanguage(int language) {
        driver::Click((*this)[language == 0 ? IDC_RG1_ITEM0 : IDC_RG1_ITEM1]);
        driver::Wait(*process_);
    }
    HWND PressNextForLicence(int language) {
        driver::Click((*this)[IDC_BTNDALEJ]);
        return driver::WaitWindow(*process_, language == 0 ? L"TFormLicencja" : L"TFormLicencjaE");
    }
    void AcceptLicence(HWND licence) {
        driver::Click(driver::Control(licence, IDC_LIC_RADIOBUTTON1));
        ASSERT_TRUE(driver::WaitFor([&] { return driver::Enabled(driver::Control(licence, IDC_LIC_BITBTN1)); }));
        driver::Click(driver::Control(licence, IDC_LIC_BITBTN1));
    }
    std::vector<std::wstring> M1() const { return driver::Lines((*this)[IDC_M1]); }
    bool PlantedRegeditRan() const {
        return driver::FileExists(dir_ / "regedit.exe.ran") || driver::FileExists(dir_ / "work\\regedit.exe.ran");
    }

    TempDir dir_{"install"};
    std::string target_;
    std::string importKey_ = "Software\\T42Tests\\Import-" + std::to_string(GetCurrentProcessId());
    std::unique_ptr<Process> process_;
    HWND form_ = nullptr;
};

struct LanguageTexts {
    const wchar_t* success;
    const wchar_t* shortcuts;
    const wchar_t* folderError;  // before the folder
    const wchar_t* folderErrorEnd;
    const wchar_t* copyFailed;
    const wchar_t* setupFailed;
    const wchar_t* exit;
};

const LanguageTexts kTexts[2] = {
    {L"Program zainstalowano pomyślnie.", L"Skróty", L"Nie udało się utworzyć katalogu: ", L". \rWybierz inny.",
     L"Wystąpił błąd podczas kopiowania.", L"Instalacja nie powiodła się.", L"Koniec"},
    {L"TEKON42 installed successfully.", L"Shorcut", L"Unable to create folder: ", L". \rChose another one.",
     L"Errors encountered during copying.", L"Setup failed.", L"Exit"},
};

class WholeInstallation : public InstallTest, public ::testing::WithParamInterface<int> {};

TEST_P(WholeInstallation, InstallsTheChosenVariantWithImportAndLinks) {
    const int language = GetParam();
    target_ = dir_ / "Nowy folder\\Vemar T42";
    CreateDirectoryA((dir_ / "reg dir").c_str(), nullptr);
    driver::WriteFile(dir_ / "reg dir\\import.reg",
                      "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\" + importKey_ + "]\r\n\"Imported\"=\"yes\"\r\n");
    Start("[T42setup]\r\npath=" + target_ + "\r\nregfile=reg dir\\import.reg\r\n");
    ChooseLanguage(language);
    std::vector<std::wstring> welcome = M1();

    // Declining changes nothing, and Next works again.
    HWND licence = PressNextForLicence(language);
    ASSERT_NE(licence, nullptr);
    driver::Click(driver::Control(licence, IDC_LIC_BITBTN2));
    ASSERT_TRUE(driver::WaitGone(licence));
    driver::Wait(*process_);
    EXPECT_EQ(M1(), welcome);
    EXPECT_TRUE(driver::Enabled((*this)[IDC_BTNDALEJ]));
    EXPECT_TRUE(driver::Enabled((*this)[IDC_RG1_ITEM0]));
    EXPECT_FALSE(driver::DirExists(target_));

    licence = PressNextForLicence(language);
    ASSERT_NE(licence, nullptr);
    AcceptLicence(licence);

    HWND shortcuts = driver::WaitWindow(*process_, L"TForm3", 60000);
    if (!shortcuts) driver::Screenshot(GetDesktopWindow(), driver::ArtifactsDir() + "\\install-failed.png");
    ASSERT_NE(shortcuts, nullptr) << "the shortcut dialog follows a successful installation";
    EXPECT_EQ(driver::Text(shortcuts), kTexts[language].shortcuts);
    EXPECT_EQ(M1(), (std::vector<std::wstring>{L" ", L" ", L" ", L" ", kTexts[language].success}));
    EXPECT_TRUE(driver::WaitFor([&] { return ReadUserString(importKey_, "Imported").has_value(); }, 20000))
        << "the registry file is imported before the success text shows";
    driver::Screenshot(form_, driver::ArtifactsDir() + "\\install-" + (language ? "en" : "pl") + ".png");
    driver::Click(driver::Control(shortcuts, IDC_F3_BITBTN1));
    ASSERT_TRUE(driver::WaitFor([&] { return driver::Visible((*this)[IDC_BTNOK]); }));

    // The installed state: only OK is left.
    EXPECT_FALSE(driver::Enabled((*this)[IDC_BTNDALEJ]));
    EXPECT_FALSE(driver::Enabled((*this)[IDC_RG1_ITEM0]));
    EXPECT_FALSE(driver::Enabled((*this)[IDC_BUTTON1]));
    EXPECT_FALSE(driver::Visible((*this)[IDC_BTNKONIEC]));
    EXPECT_TRUE(driver::Visible((*this)[IDC_G1]));

    ExpectInstalledVariant(target_, language);
    std::optional<std::string> locale = ReadUserString(kLocalesKey, target_ + "\\tekon42.exe");
    if (language == 1) {
        EXPECT_EQ(locale.value_or("<none>"), "DLL");
    } else {
        EXPECT_FALSE(locale.has_value());
    }
    EXPECT_FALSE(PlantedRegeditRan()) << "a regedit.exe beside the setup or in its working folder never runs";

    for (const std::string& file :
         {ShellFolder("Desktop") + "\\Tekon42.lnk", ShellFolder("Programs") + "\\Vemar\\Tekon42.lnk"}) {
        SCOPED_TRACE(file);
        std::optional<Link> link = ReadLink(file);
        ASSERT_TRUE(link.has_value());
        EXPECT_EQ(link->path, target_ + "\\Tekon42.exe");
        EXPECT_EQ(link->arguments, " ");
        EXPECT_EQ(link->workingDirectory, target_);
    }

    driver::Click((*this)[IDC_BTNOK]);
    EXPECT_TRUE(process_->WaitExit(10000));
    EXPECT_EQ(process_->ExitCode(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Languages, WholeInstallation, ::testing::Values(0, 1),
                         [](const auto& info) { return info.param == 0 ? "Polish" : "English"; });

}  // namespace

namespace {

class InstallFailure : public InstallTest, public ::testing::WithParamInterface<int> {
protected:
    // Accepts the licence of the chosen language (its state is kept between showings).
    void NextAndAccept(int language) {
        HWND licence = PressNextForLicence(language);
        ASSERT_NE(licence, nullptr);
        HWND next = driver::Control(licence, IDC_LIC_BITBTN1);
        if (!driver::Enabled(next))
            AcceptLicence(licence);
        else
            driver::Click(next);
    }
    // Waits for the failed state and gives M1's lines.
    std::vector<std::wstring> FailedLines(int language) {
        EXPECT_TRUE(
            driver::WaitFor([&] { return driver::Text((*this)[IDC_BTNKONIEC]) == kTexts[language].exit; }, 60000));
        driver::Wait(*process_);
        return M1();
    }
};

TEST_P(InstallFailure, AFolderThatCannotBeMadeGivesOneErrorBoxThenAnotherFolderInstalls) {
    const int language = GetParam();
    const std::string badTarget = "Q:\\T42 nowhere";  // a drive that does not exist
    Start("[T42setup]\r\npath=" + badTarget + "\r\n");
    ChooseLanguage(language);
    std::vector<std::wstring> welcome = M1();
    NextAndAccept(language);

    HWND box = driver::WaitDialog(*process_, L"#32770", L"Błąd");
    ASSERT_NE(box, nullptr) << "an error box titled Błąd in either language";
    std::wstring expected = kTexts[language].folderError + driver::Widen(badTarget) + kTexts[language].folderErrorEnd;
    EXPECT_NE(driver::ControlByText(box, L"Static", expected), nullptr) << "the box says which folder";
    HWND ok = driver::Control(box, IDOK);
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(driver::Text(ok), L"OK");
    EXPECT_EQ(driver::Control(box, IDCANCEL), nullptr) << "one button only";
    driver::Screenshot(box, driver::ArtifactsDir() + "\\install-folder-error-" + (language ? "en" : "pl") + ".png");
    driver::Click(ok);
    ASSERT_TRUE(driver::WaitGone(box));
    ASSERT_TRUE(driver::Wait(*process_));

    EXPECT_EQ(driver::FindDialog(*process_, L"#32770"), nullptr) << "exactly one box";
    EXPECT_EQ(M1(), welcome);
    EXPECT_FALSE(driver::Visible((*this)[IDC_G1]));
    // The message asks for another folder, so Next and the language choice work again.
    EXPECT_TRUE(driver::Enabled((*this)[IDC_BTNDALEJ]));
    EXPECT_TRUE(driver::Enabled((*this)[IDC_RG1_ITEM0]));
    EXPECT_TRUE(driver::Enabled((*this)[IDC_BUTTON1]));

    // Another folder (as the folder dialog would set it) installs in the same run.
    target_ = dir_ / "second choice";
    SendMessageW((*this)[IDC_EDIT1], WM_SETTEXT, 0, reinterpret_cast<LPARAM>(driver::Widen(target_).c_str()));
    NextAndAccept(language);
    HWND shortcuts = driver::WaitWindow(*process_, L"TForm3", 60000);
    ASSERT_NE(shortcuts, nullptr);
    driver::Click(driver::Control(shortcuts, IDC_F3_BITBTN2));  // No
    ASSERT_TRUE(driver::WaitFor([&] { return driver::Visible((*this)[IDC_BTNOK]); }));
    ExpectInstalledVariant(target_, language);
}

// A file held by another program is found before the copy now (InstallCheck); a file where the
// payload needs a folder is not, and fails the copy itself.
TEST_P(InstallFailure, AFailedCopyGivesNoImportAndNoShortcutDialog) {
    const int language = GetParam();
    target_ = dir_ / "target";
    CreateDirectoryA(target_.c_str(), nullptr);
    // The English files are already there from an earlier installation, so only the copy fails.
    for (const char* english :
         {"tekon42.e", "kp2v4.wze", "Kp3v4.wze", "kp3v5.wze", "kp3v6.wze", "kp1v1.wze", "KR8.wze"}) {
        driver::CopyFileTo(PayloadDir() + "\\" + english, target_ + "\\" + english);
    }
    // A file in the place of the payload's folder "dane": its files cannot be created.
    driver::WriteFile(target_ + "\\dane", "in the way");
    driver::WriteFile(dir_ / "import.reg",
                      "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\" + importKey_ + "]\r\n\"Imported\"=\"yes\"\r\n");
    Start("[T42setup]\r\npath=" + target_ + "\r\nregfile=import.reg\r\n");
    ChooseLanguage(language);
    NextAndAccept(language);

    std::vector<std::wstring> lines = FailedLines(language);
    EXPECT_EQ(lines, (std::vector<std::wstring>{
                         L" ", L" ", L" ", L" ",
                         language ? L"Copy files to target folder..." : L"Kopiuje pliki do katalogu docelowego...",
                         kTexts[language].copyFailed, kTexts[language].setupFailed}));
    EXPECT_FALSE(driver::Enabled((*this)[IDC_BTNDALEJ]));
    EXPECT_FALSE(driver::Enabled((*this)[IDC_BUTTON1]));
    EXPECT_TRUE(driver::Visible((*this)[IDC_BTNKONIEC]));
    EXPECT_TRUE(driver::Enabled((*this)[IDC_BTNKONIEC]));
    EXPECT_FALSE(driver::Visible((*this)[IDC_BTNOK]));
    EXPECT_TRUE(driver::Visible((*this)[IDC_G1]));
    EXPECT_EQ(driver::FindTopWindow(*process_, L"TForm3") != nullptr &&
                  driver::Visible(driver::FindTopWindow(*process_, L"TForm3")),
              false)
        << "no shortcut dialog after a failure";
    ASSERT_TRUE(driver::Wait(*process_));
    EXPECT_TRUE(driver::WaitNoProcess(L"regedit.exe")) << "a registry editor still runs";
    EXPECT_FALSE(ReadUserString(importKey_, "Imported").has_value()) << "no registry import after a failure";
    driver::Screenshot(form_, driver::ArtifactsDir() + "\\install-copy-failed-" + (language ? "en" : "pl") + ".png");

    driver::Click((*this)[IDC_BTNKONIEC]);
    EXPECT_TRUE(process_->WaitExit(10000)) << "Koniec / Exit closes the program";
}

INSTANTIATE_TEST_SUITE_P(Languages, InstallFailure, ::testing::Values(0, 1),
                         [](const auto& info) { return info.param == 0 ? "Polish" : "English"; });

// The locale value cannot be written when the key above it is volatile: Windows and Wine refuse
// a lasting key below a volatile one. Run on its own (see tests/CMakeLists.txt), since the key is
// the one every English installation writes.
TEST_F(InstallTest, LocaleValueThatCannotBeWrittenFailsTheEnglishInstallation) {
    const std::string borland = "SOFTWARE\\Borland";
    RegDeleteTreeA(HKEY_CURRENT_USER, borland.c_str());
    HKEY volatileKey = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, borland.c_str(), 0, nullptr, REG_OPTION_VOLATILE, KEY_ALL_ACCESS,
                              nullptr, &volatileKey, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(volatileKey);
    struct Restore {
        ~Restore() { RegDeleteTreeA(HKEY_CURRENT_USER, "SOFTWARE\\Borland"); }
    } restore;

    target_ = dir_ / "target";
    Start("[T42setup]\r\npath=" + target_ + "\r\n");
    ChooseLanguage(1);
    HWND licence = PressNextForLicence(1);
    ASSERT_NE(licence, nullptr);
    AcceptLicence(licence);
    EXPECT_TRUE(driver::WaitFor([&] { return driver::Text((*this)[IDC_BTNKONIEC]) == L"Exit"; }, 60000));
    std::vector<std::wstring> lines = M1();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], L"Errors encountered during creating registry keys.");
    EXPECT_EQ(lines.back(), L"Setup failed.");
    EXPECT_EQ(
        driver::FindTopWindow(*process_, L"TForm3") && driver::Visible(driver::FindTopWindow(*process_, L"TForm3")),
        false);
}

}  // namespace

namespace {

// Runs the installed application and asks it which language it came up in.
std::string InstalledLanguage(const std::string& target, const std::string& report) {
    DeleteFileA(report.c_str());
    Process application(target + "\\tekon42.exe", target, "/language \"" + report + "\"");
    EXPECT_TRUE(application.WaitExit(20000));
    return driver::FileExists(report) ? driver::ReadFile(report) : "<no report>";
}

// An English installation makes the installed application come up in English; a later Polish
// installation into the same folder makes it come up in Polish again.
TEST_F(InstallTest, InstalledApplicationComesUpInTheLanguageOfTheLastInstallation) {
    target_ = dir_ / "Vemar\\Tekon42";
    const std::string report = dir_ / "language.txt";
    const std::pair<int, const char*> runs[] = {{1, "en"}, {0, "pl"}};
    for (const auto& [language, expected] : runs) {
        SCOPED_TRACE(expected);
        Start("[T42setup]\r\npath=" + target_ + "\r\n");
        ChooseLanguage(language);
        HWND licence = PressNextForLicence(language);
        ASSERT_NE(licence, nullptr);
        AcceptLicence(licence);
        HWND shortcuts = driver::WaitWindow(*process_, L"TForm3", 60000);
        ASSERT_NE(shortcuts, nullptr);
        driver::Click(driver::Control(shortcuts, IDC_F3_BITBTN2));  // No
        ASSERT_TRUE(driver::WaitFor([&] { return driver::Visible((*this)[IDC_BTNOK]); }));
        driver::Click((*this)[IDC_BTNOK]);
        ASSERT_TRUE(process_->WaitExit(10000));

        EXPECT_EQ(InstalledLanguage(target_, report), expected);
    }
    EXPECT_FALSE(driver::FileExists(target_ + "\\tekon42.dll")) << "the Polish installation removed the module";
    EXPECT_EQ(ReadUserString(kLocalesKey, target_ + "\\tekon42.exe").value_or("<none>"), "DLL")
        << "and left the value of the English one";
}

}  // namespace

namespace {

// The regfile value is always taken relative to the setup program's folder, even when it looks
// absolute: "C:\...\import.reg" becomes "<setup folder>\C:\...\import.reg", which names no file,
// so nothing is imported.
TEST_F(InstallTest, AbsoluteRegFileIsTakenRelativeToTheSetupFolder) {
    target_ = dir_ / "target";
    driver::WriteFile(dir_ / "import.reg",
                      "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\" + importKey_ + "]\r\n\"Imported\"=\"yes\"\r\n");
    Start("[T42setup]\r\npath=" + target_ + "\r\nregfile=" + (dir_ / "import.reg") + "\r\n");
    ChooseLanguage(0);
    HWND licence = PressNextForLicence(0);
    ASSERT_NE(licence, nullptr);
    AcceptLicence(licence);
    HWND shortcuts = driver::WaitWindow(*process_, L"TForm3", 60000);
    ASSERT_NE(shortcuts, nullptr) << "the installation itself succeeds";
    driver::Click(driver::Control(shortcuts, IDC_F3_BITBTN2));
    ASSERT_TRUE(driver::WaitFor([&] { return driver::Visible((*this)[IDC_BTNOK]); }));
    // The import starts before the shortcut dialog shows: an editor given the file would run now.
    ASSERT_TRUE(driver::Wait(*process_));
    EXPECT_TRUE(driver::WaitNoProcess(L"regedit.exe")) << "a registry editor still runs";
    EXPECT_FALSE(ReadUserString(importKey_, "Imported").has_value());
    EXPECT_FALSE(PlantedRegeditRan());
}

}  // namespace
