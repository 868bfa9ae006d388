// Damaged copies of the real _setup.exe (made at build time by tests/integrity/make_damaged.py)
// driven like a user: the installation refuses them with one error box before anything is
// written, and ends in the failed state. Also the signed setup of the signing test, which must
// install like the unsigned one.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "Driver.h"
#include "InstallSupport.h"
#include "SetupRun.h"
#include "forms/ControlIds.h"

namespace {

std::string DamagedExe(const char* name) { return driver::BuildDir() + "\\tests\\integrity\\damaged\\" + name; }

// What a folder holds, read back: every file and folder below it with its content and its last
// write time, so that a write of the same bytes shows too.
using Snapshot = std::map<std::string, std::string>;

Snapshot TakeSnapshot(const std::string& folder) {
    Snapshot snapshot;
    driver::WalkTree(folder, [&](const std::string& relative, const WIN32_FIND_DATAA& entry) {
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            snapshot[relative + "\\"] = "folder";
            return;
        }
        std::string written = std::to_string(entry.ftLastWriteTime.dwHighDateTime) + ":" +
                              std::to_string(entry.ftLastWriteTime.dwLowDateTime);
        snapshot[relative] = written + " " + driver::ReadFile(folder + "\\" + relative);
    });
    return snapshot;
}

// An earlier installation as either language leaves it, plus everything that extraction or
// either language's rules would write, delete or rename: any of them running changes this.
const char* const kEarlierFiles[] = {
    "tekon42.exe",     "tekon42.dll", "Tekon42.e", "Tekon42.hlp", "Tekon42.cnt", "Tekon42e.hlp",
    "Tekon42e.cnt",    "kp2v4.wzr",   "kp2v4.wze", "Kp3v4.wzr",   "Kp3v4.wze",   "kp1v1.wzr",
    "kp1v1.wze",       "KR8.WZR",     "KR8.wze",   "CID.POL",     "file.lst",    "dane\\KP3 - kody monitorowania.prd",
    "moje notatki.txt"};

struct Texts {
    const wchar_t* damaged;
    const wchar_t* progress;
    const wchar_t* copyFailed;
    const wchar_t* setupFailed;
    const wchar_t* exit;
};

const Texts kTexts[2] = {
    {L"Plik instalacyjny jest uszkodzony. Pobierz go ponownie.", L"Kopiuje pliki do katalogu docelowego...",
     L"Wystąpił błąd podczas kopiowania.", L"Instalacja nie powiodła się.", L"Koniec"},
    {L"The setup file is damaged. Download it again.", L"Copy files to target folder...",
     L"Errors encountered during copying.", L"Setup failed.", L"Exit"},
};

// A copy of a setup program started beside a t42.ini that names a target folder in its own folder.
class SetupCopy : public ::testing::Test {
protected:
    SetupCopy() { run_.SetTarget(run_.Dir() / "Vemar\\Tekon42"); }
    // Starts exe, chooses the language, presses Next and accepts the licence.
    void StartAndInstall(const std::string& exe, int language) {
        ASSERT_TRUE(run_.Start("[T42setup]\r\npath=" + run_.Target() + "\r\n", exe));
        run_.ChooseLanguage(language);
        HWND licence = run_.PressNextForLicence(language);
        ASSERT_NE(licence, nullptr);
        ASSERT_TRUE(setuprun::SetupRun::AcceptLicence(licence));
    }
    std::string Vemar() const { return run_.Dir() / "Vemar"; }

    setuprun::SetupRun run_{"damaged"};
};

struct DamagedCase {
    const char* name;
    const char* exe;
    int language;
    bool earlierInstallation;  // the target folder holds an earlier installation's files
};

class DamagedSetup : public SetupCopy, public ::testing::WithParamInterface<DamagedCase> {};

TEST_P(DamagedSetup, WritesNothingSaysSoAndEndsInTheFailedState) {
    const DamagedCase& c = GetParam();
    const Texts& texts = kTexts[c.language];
    if (c.earlierInstallation) {
        CreateDirectoryA((Vemar()).c_str(), nullptr);
        CreateDirectoryA(run_.Target().c_str(), nullptr);
        CreateDirectoryA((run_.Target() + "\\dane").c_str(), nullptr);
        for (const char* name : kEarlierFiles)
            driver::WriteFile(run_.Target() + "\\" + name, std::string("earlier ") + name);
    }
    const Snapshot before = TakeSnapshot(Vemar());
    StartAndInstall(DamagedExe(c.exe), c.language);

    HWND box = driver::WaitDialog(run_.Process(), L"#32770", L"Błąd");
    ASSERT_NE(box, nullptr) << "an error box titled Błąd in either language";
    EXPECT_NE(driver::ControlByText(box, L"Static", texts.damaged), nullptr) << "the box says the file is damaged";
    HWND ok = driver::Control(box, IDOK);
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(driver::Text(ok), L"OK");
    EXPECT_EQ(driver::Control(box, IDCANCEL), nullptr) << "one button only";
    // The icon: the box is the folder error's (ShowErrorDialog, MB_ICONERROR); icon handles differ
    // from process to process, so only its presence is read from here.
    EXPECT_NE(SendMessageW(driver::Control(box, 0x0440 /* the box's icon */), STM_GETICON, 0, 0), 0);
    // While the box shows, nothing has been written either.
    EXPECT_EQ(TakeSnapshot(Vemar()), before);
    driver::Wait(run_.Process());
    driver::Screenshot(box, driver::ArtifactsDir() + "\\damaged-" + c.name + ".png");
    driver::Click(ok);
    ASSERT_TRUE(driver::WaitGone(box));

    ASSERT_TRUE(driver::WaitFor([&] { return driver::Text(run_[IDC_BTNKONIEC]) == texts.exit; }));
    driver::Wait(run_.Process());
    EXPECT_EQ(driver::Lines(run_[IDC_M1]),
              (std::vector<std::wstring>{L" ", L" ", L" ", L" ", texts.progress, texts.copyFailed, texts.setupFailed}));
    EXPECT_EQ(driver::FindDialog(run_.Process(), L"#32770"), nullptr) << "exactly one box";
    EXPECT_FALSE(run_.ShortcutDialogShown());
    EXPECT_FALSE(driver::Enabled(run_[IDC_BTNDALEJ]));
    EXPECT_FALSE(driver::Enabled(run_[IDC_RG1_ITEM0]));
    EXPECT_FALSE(driver::Enabled(run_[IDC_BUTTON1]));
    EXPECT_TRUE(driver::Enabled(run_[IDC_BTNKONIEC]));
    EXPECT_FALSE(driver::Visible(run_[IDC_BTNOK]));

    // Nothing in the target folder was written, changed or deleted; a new one was not even made.
    EXPECT_EQ(TakeSnapshot(Vemar()), before);
    if (!c.earlierInstallation) {
        EXPECT_FALSE(driver::DirExists(Vemar())) << "no folder made";
    }
    EXPECT_FALSE(install::ReadUserString(install::kLocalesKey, run_.Target() + "\\tekon42.exe").has_value())
        << "no locale value";

    driver::Click(run_[IDC_BTNKONIEC]);
    EXPECT_TRUE(run_.Process().WaitExit(10000)) << "Koniec / Exit closes the program";
}

const DamagedCase kDamagedCases[] = {
    {"payload_byte_pl", "payload-byte.exe", 0, false},
    {"payload_byte_en", "payload-byte.exe", 1, false},
    {"payload_byte_pl_over_earlier", "payload-byte.exe", 0, true},
    {"payload_byte_en_over_earlier", "payload-byte.exe", 1, true},
    {"checksums_changed_pl_over_earlier", "checksums-changed.exe", 0, true},
    {"checksums_changed_en", "checksums-changed.exe", 1, false},
    {"checksums_missing_pl", "checksums-missing.exe", 0, false},
    {"checksums_missing_en_over_earlier", "checksums-missing.exe", 1, true},
    // Read where the directory places it, the resource would run past the image: the check
    // must say "damaged", not crash.
    {"resource_outside_pl", "resource-outside.exe", 0, false},
    {"resource_outside_en_over_earlier", "resource-outside.exe", 1, true},
};

INSTANTIATE_TEST_SUITE_P(Copies, DamagedSetup, ::testing::ValuesIn(kDamagedCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A download cut short: Wine, like Windows, refuses to start an image whose sections run past
// the end of the file, so the setup never runs and writes nothing.
TEST_F(SetupCopy, TruncatedCopyIsRefusedAtStartAndWritesNothing) {
    driver::CopyFileTo(DamagedExe("truncated.exe"), run_.Dir() / "_setup.exe");
    driver::WriteFile(run_.Dir() / "t42.ini", "[T42setup]\r\npath=" + run_.Target() + "\r\n");
    std::string exe = run_.Dir() / "_setup.exe";
    std::string commandLine = "\"" + exe + "\"";
    STARTUPINFOA startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info{};
    BOOL started = CreateProcessA(exe.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                  run_.Dir().Path().c_str(), &startup, &info);
    DWORD error = GetLastError();
    if (started) {
        TerminateProcess(info.hProcess, 99);
        CloseHandle(info.hThread);
        CloseHandle(info.hProcess);
    }
    EXPECT_FALSE(started) << "the truncated setup started";
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_BAD_EXE_FORMAT));
    EXPECT_FALSE(driver::DirExists(Vemar()));
}

// The setup that the signing test (static.signing) built through the build's own signing path;
// its own CTest entries (signed.<prefix>) name it in T42_SIGNED_SETUP. The signature sits in
// the certificate table, outside the resources that the payload check covers.
class SignedSetup : public SetupCopy, public ::testing::WithParamInterface<int> {};

TEST_P(SignedSetup, StartsAndInstalls) {
    const std::string signedExe = driver::Env("T42_SIGNED_SETUP");
    if (signedExe.empty()) GTEST_SKIP() << "run by signed.<prefix>, after static.signing has built the signed setup";
    const int language = GetParam();
    StartAndInstall(signedExe, language);
    HWND shortcuts = driver::WaitWindow(run_.Process(), L"TForm3", 60000);
    ASSERT_NE(shortcuts, nullptr) << "the shortcut dialog follows a successful installation";
    EXPECT_EQ(driver::Lines(run_[IDC_M1]).back(),
              language ? L"TEKON42 installed successfully." : L"Program zainstalowano pomyślnie.");
    driver::Click(driver::Control(shortcuts, IDC_F3_BITBTN2));  // No
    ASSERT_TRUE(driver::WaitFor([&] { return driver::Visible(run_[IDC_BTNOK]); }));

    // The files common to both languages, byte for byte as the build embedded them.
    const std::string payload = driver::Env("T42_PAYLOAD_DIR");
    for (const char* name : {"tekon42.exe", "CID.POL", "kp4.dfc", "dane\\KP3 - kody monitorowania.prd"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(driver::FileExists(run_.Target() + "\\" + name));
        EXPECT_TRUE(driver::ReadFile(run_.Target() + "\\" + name) == driver::ReadFile(payload + "\\" + name));
    }
    EXPECT_EQ(driver::FileExists(run_.Target() + "\\tekon42.dll"), language == 1) << "the language rules ran";
    driver::Click(run_[IDC_BTNOK]);
    EXPECT_TRUE(run_.Process().WaitExit(10000));
    EXPECT_EQ(run_.Process().ExitCode(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Languages, SignedSetup, ::testing::Values(0, 1),
                         [](const auto& info) { return info.param == 0 ? "Polish" : "English"; });

}  // namespace
