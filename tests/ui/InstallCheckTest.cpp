// The check before the first write, through the real setup: an earlier installation's file that
// cannot be replaced (held by another program, read-only) gives a box in the chosen language with
// Retry and Cancel, before anything is written or made. Wine's Restart Manager names no program,
// so the box lists the files; the box that names programs is tested through the unit tests'
// import-table seam (WriteCheck.ProgramsThatHoldFilesAreNamedOnceEach).
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "../unit/ExtractSupport.h"
#include "Driver.h"
#include "SetupRun.h"
#include "forms/ControlIds.h"

namespace {

using extract_test::FileHolder;
using extract_test::FilesUnder;
using setuprun::LanguageOfLocale;
using setuprun::SetupRun;

const wchar_t* const kFilesFirst[2] = {L"Instalator nie może zastąpić tych plików:",
                                       L"Setup cannot replace these files:"};
const wchar_t* const kFilesEnd[2] = {L"\rSprawdź je i naciśnij Ponów próbę.", L"\rCheck them and press Retry."};

// A run over an earlier installation of two files, up to the box of the check.
class InstallCheck : public ::testing::Test {
protected:
    void SetUp() override {
        run_.SetTarget(run_.Dir() / "target");
        CreateDirectoryA(Target().c_str(), nullptr);
        for (const char* file : {"tekon42.exe", "CID.ENG"}) {
            driver::WriteFile(Target() + "\\" + file, std::string("earlier ") + file);
            earlier_[file] = std::string("earlier ") + file;
        }
    }
    void TearDown() override {
        for (const auto& [file, content] : earlier_) {
            SetFileAttributesA((Target() + "\\" + file).c_str(), FILE_ATTRIBUTE_NORMAL);
        }
    }
    const std::string& Target() const { return run_.Target(); }

    // Starts the setup, chooses the language and accepts the licence: the check runs then.
    HWND NextUpToTheBox() {
        if (!run_.Start("[T42setup]\r\npath=" + Target() + "\r\n")) return nullptr;
        run_.ChooseLanguage(language_);
        welcome_ = run_.M1();
        HWND licence = run_.PressNextForLicence(language_);
        if (!licence || !SetupRun::AcceptLicence(licence)) return nullptr;
        return driver::WaitDialog(run_.Process(), L"#32770", L"Błąd");
    }
    std::wstring FilesText(const std::vector<std::string>& files) const {
        std::wstring text = kFilesFirst[language_];
        for (const std::string& file : files) text += L"\r" + driver::Widen(Target() + "\\" + file);
        return text + kFilesEnd[language_];
    }
    void ExpectTheBox(HWND box, const std::vector<std::string>& files) const {
        ASSERT_NE(box, nullptr) << "no box before the copy";
        EXPECT_NE(driver::ControlByText(box, L"Static", FilesText(files)), nullptr) << "the box lists the files";
        EXPECT_NE(driver::Control(box, IDRETRY), nullptr);
        EXPECT_NE(driver::Control(box, IDCANCEL), nullptr);
        EXPECT_EQ(driver::Control(box, IDOK), nullptr);
    }
    // The earlier installation as it was, and nothing else; a file held with no sharing cannot
    // be read meanwhile.
    void ExpectNothingWritten(const std::string& held = "") const {
        std::vector<std::string> names;
        for (const auto& [file, content] : earlier_) {
            names.push_back(file);
            if (file != held) {
                EXPECT_EQ(driver::ReadFile(Target() + "\\" + file), content) << file;
            }
        }
        std::sort(names.begin(), names.end());
        EXPECT_EQ(FilesUnder(Target()), names);
    }
    // Presses a button of the box and waits until it has gone.
    void Press(HWND box, int id) {
        driver::Click(driver::Control(box, id));
        ASSERT_TRUE(driver::WaitGone(box));
        driver::Wait(run_.Process());
    }
    void ExpectChoiceAgain() const {
        ASSERT_TRUE(driver::Wait(run_.Process()));
        EXPECT_EQ(driver::FindDialog(run_.Process(), L"#32770"), nullptr) << "another box";
        EXPECT_EQ(run_.M1(), welcome_);
        EXPECT_FALSE(driver::Visible(run_[IDC_G1]));
        EXPECT_TRUE(driver::Enabled(run_[IDC_BTNDALEJ]));
        EXPECT_TRUE(driver::Enabled(run_[IDC_RG1_ITEM0]));
        EXPECT_TRUE(driver::Enabled(run_[IDC_RG1_ITEM1]));
    }

    SetupRun run_{"check"};
    const int language_ = LanguageOfLocale();
    std::map<std::string, std::string> earlier_;
    std::vector<std::wstring> welcome_;
};

TEST_F(InstallCheck, AHeldFileIsListedAndRetryInstallsOnceItIsFree) {
    auto holder = std::make_unique<FileHolder>(Target() + "\\tekon42.exe");
    HWND box = NextUpToTheBox();
    ExpectTheBox(box, {"tekon42.exe"});
    driver::Screenshot(box, driver::ArtifactsDir() + "\\install-check-files-" + (language_ ? "en" : "pl") + ".png");
    ExpectNothingWritten("tekon42.exe");

    // Still held: asked again.
    Press(box, IDRETRY);
    box = driver::WaitDialog(run_.Process(), L"#32770", L"Błąd");
    ExpectTheBox(box, {"tekon42.exe"});
    ExpectNothingWritten("tekon42.exe");

    holder.reset();
    Press(box, IDRETRY);
    HWND shortcuts = run_.WaitShortcutDialog();
    ASSERT_NE(shortcuts, nullptr) << "the installation did not go on after Retry";
    ASSERT_TRUE(run_.DeclineShortcuts(shortcuts));
    EXPECT_NE(driver::ReadFile(Target() + "\\tekon42.exe"), earlier_["tekon42.exe"]);
    EXPECT_TRUE(driver::FileExists(Target() + "\\kp4.dfc"));
}

TEST_F(InstallCheck, CancelWritesNothingAndLeavesTheChoiceOpen) {
    FileHolder holder(Target() + "\\CID.ENG");
    HWND box = NextUpToTheBox();
    ExpectTheBox(box, {"CID.ENG"});
    Press(box, IDCANCEL);
    ExpectChoiceAgain();
    ExpectNothingWritten("CID.ENG");
    holder.Release();
    ExpectNothingWritten();
}

// An earlier installation's application still running: Windows refuses to open a running
// program's file for writing, and so does Wine; the file is listed (no program named under Wine).
TEST_F(InstallCheck, ARunningEarlierProgramIsListed) {
    const std::string exe = Target() + "\\tekon42.exe";
    driver::CopyFileTo(driver::Env("T42_STANDIN_DIR") + "\\tekon42.exe", exe);
    earlier_["tekon42.exe"] = driver::ReadFile(exe);
    driver::Process application(exe, Target());
    ASSERT_NE(driver::WaitWindow(application, L"TTekon42Standin"), nullptr);
    HWND box = NextUpToTheBox();
    ExpectTheBox(box, {"tekon42.exe"});
    Press(box, IDCANCEL);
    ExpectChoiceAgain();
    ExpectNothingWritten();
    TerminateProcess(application.Handle(), 0);
    application.WaitExit(10000);
}

TEST_F(InstallCheck, AReadOnlyFileIsListed) {
    ASSERT_TRUE(SetFileAttributesA((Target() + "\\CID.ENG").c_str(), FILE_ATTRIBUTE_READONLY));
    HWND box = NextUpToTheBox();
    ExpectTheBox(box, {"CID.ENG"});
    Press(box, IDCANCEL);
    ExpectChoiceAgain();
    ExpectNothingWritten();
    EXPECT_TRUE(GetFileAttributesA((Target() + "\\CID.ENG").c_str()) & FILE_ATTRIBUTE_READONLY);
}

}  // namespace

namespace {

BOOL CALLBACK CollectStaticText(HWND child, LPARAM texts) {
    if (driver::ClassName(child) == L"Static" && !driver::Text(child).empty()) {
        reinterpret_cast<std::vector<std::wstring>*>(texts)->push_back(driver::Text(child));
    }
    return TRUE;
}

const wchar_t* const kRoomFirst[2] = {L"Na dysku jest za mało wolnego miejsca: potrzeba ",
                                      L"There is not enough free space on the disk: "};
const wchar_t* const kRoomMiddle[2] = {L" MB, wolne ", L" MB needed, "};
const wchar_t* const kRoomEnd[2] = {L" MB. \rWybierz inny folder lub zwolnij miejsce.",
                                    L" MB free. \rChoose another folder or free some space."};

// A drive of 64 KiB, far too small for the payload, mapped by tests/support/extract_faults.sh
// (install.fulldisk): the box says how much is needed and free, and nothing is made on it.
TEST(InstallRoom, ASmallDriveGivesTheRoomBoxAndWritesNothing) {
    const std::string drive = driver::Env("T42_FULL_DRIVE");
    if (drive.empty()) GTEST_SKIP() << "no small drive here: install.fulldisk maps one where mounting is allowed";
    const int language = LanguageOfLocale();
    SetupRun run("room");
    run.SetTarget(drive + "\\T42 target\\" + std::to_string(GetCurrentProcessId()));
    ASSERT_TRUE(run.Start("[T42setup]\r\npath=" + run.Target() + "\r\n"));
    std::vector<std::wstring> welcome;
    ASSERT_TRUE(run.ChooseLanguageAndAccept(language, &welcome));

    HWND box = driver::WaitDialog(run.Process(), L"#32770", L"Błąd");
    ASSERT_NE(box, nullptr) << "no box before the copy";
    std::vector<std::wstring> texts;
    EnumChildWindows(box, &CollectStaticText, reinterpret_cast<LPARAM>(&texts));
    ASSERT_EQ(texts.size(), 1u);
    const std::wstring& text = texts[0];
    const std::wstring first = kRoomFirst[language], middle = kRoomMiddle[language], end = kRoomEnd[language];
    ASSERT_EQ(text.substr(0, first.size()), first) << driver::Narrow(text);
    const size_t cut = text.find(middle);
    ASSERT_NE(cut, std::wstring::npos) << driver::Narrow(text);
    const int needed = std::stoi(text.substr(first.size(), cut - first.size()));
    EXPECT_GE(needed, 2) << "the shipped payload is over 2 MB";
    EXPECT_EQ(text.substr(cut + middle.size()), L"0" + end) << "a drive of 64 KiB has 0 MB free";
    EXPECT_NE(driver::Control(box, IDOK), nullptr);
    EXPECT_EQ(driver::Control(box, IDCANCEL), nullptr) << "one button only";
    driver::Screenshot(box, driver::ArtifactsDir() + "\\install-check-room-" + (language ? "en" : "pl") + ".png");
    driver::Click(driver::Control(box, IDOK));
    ASSERT_TRUE(driver::WaitGone(box));
    ASSERT_TRUE(driver::Wait(run.Process()));

    EXPECT_EQ(driver::FindDialog(run.Process(), L"#32770"), nullptr) << "another box";
    EXPECT_EQ(run.M1(), welcome);
    EXPECT_TRUE(driver::Enabled(run[IDC_BTNDALEJ])) << "another folder can be chosen";
    EXPECT_TRUE(driver::Enabled(run[IDC_RG1_ITEM0]));
    EXPECT_FALSE(driver::DirExists(drive + "\\T42 target")) << "a folder was made on the small drive";
    EXPECT_EQ(FilesUnder(drive + "\\"), std::vector<std::string>{}) << "something was written";
}

}  // namespace
