// Failed installations through the real _setup.exe: the language rules still run after a failed
// copy, and each outcome shows its own line in the welcome text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Driver.h"
#include "SetupRun.h"
#include "forms/ControlIds.h"

namespace {

using setuprun::SetupRun;

// A file of the target folder held open without sharing by this test, as a running program holds
// its files: it cannot be written, deleted or renamed onto.
class HeldFile {
public:
    explicit HeldFile(const std::string& path) {
        driver::WriteFile(path, "in use");
        handle_ = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    }
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;
    ~HeldFile() { Release(); }
    bool Held() const { return handle_ != INVALID_HANDLE_VALUE; }
    void Release() {
        if (Held()) CloseHandle(handle_);
        handle_ = INVALID_HANDLE_VALUE;
    }

private:
    HANDLE handle_ = INVALID_HANDLE_VALUE;
};

// Runs an installation of the language into the run's target and waits for the failed state.
std::vector<std::wstring> FailedInstallation(SetupRun& run, int language, const wchar_t* exitCaption) {
    run.ChooseLanguage(language);
    HWND licence = run.PressNextForLicence(language);
    EXPECT_NE(licence, nullptr);
    if (!licence || !SetupRun::AcceptLicence(licence)) return {};
    EXPECT_TRUE(driver::WaitFor([&] { return driver::Text(run[IDC_BTNKONIEC]) == exitCaption; }, 60000));
    driver::Wait(run.Process());
    EXPECT_FALSE(run.ShortcutDialogShown()) << "no shortcut dialog after a failure";
    return run.M1();
}

// The copy stops at "TEKON42.HLP": an earlier one stands there, and a folder where the new one's
// temporary file is to be written (a file held open would be found by the check before the
// copy). The English-only files of the manifest before it were written by then, and the Polish
// rules delete them all the same.
TEST(InstallOutcome, FailedPolishCopyStillDeletesTheEnglishFilesWrittenBeforeIt) {
    SetupRun run("plfailed");
    run.SetTarget(run.Dir() / "target");
    CreateDirectoryA(run.Target().c_str(), nullptr);
    driver::WriteFile(run.Target() + "\\TEKON42.HLP", "the earlier installation's");
    ASSERT_TRUE(CreateDirectoryA((run.Target() + "\\TEKON42.HLP.t42part").c_str(), nullptr));
    ASSERT_TRUE(run.Start("[T42setup]\r\npath=" + run.Target() + "\r\n"));

    std::vector<std::wstring> lines = FailedInstallation(run, 0, L"Koniec");
    EXPECT_EQ(lines,
              (std::vector<std::wstring>{L" ", L" ", L" ", L" ", L"Kopiuje pliki do katalogu docelowego...",
                                         L"Wystąpił błąd podczas kopiowania.", L"Instalacja nie powiodła się."}));
    // Written before the failure and English only: deleted.
    for (const char* english : {"Kp3v4.wze", "kp3v5.wze", "kp3v6.wze", "kp1v1.wze", "kp2v4.wze", "tekon42.e"}) {
        EXPECT_FALSE(driver::FileExists(run.Target() + "\\" + english)) << english;
    }
    // Written before the failure and Polish: kept.
    for (const char* polish : {"Kp3v4.wzr", "kp1v1.wzr", "KP2v4.wzr", "Tekon42.cnt", "tekon42.exe", "CID.POL"}) {
        EXPECT_TRUE(driver::FileExists(run.Target() + "\\" + polish)) << polish;
    }
    // After the failure: never written, and the earlier file as it was.
    EXPECT_EQ(driver::ReadFile(run.Target() + "\\TEKON42.HLP"), "the earlier installation's");
    for (const char* later : {"Tekon42e.cnt", "KR8.WZR"}) {
        EXPECT_FALSE(driver::FileExists(run.Target() + "\\" + later)) << later;
    }
}

// The English rules cannot free "Tekon42.dll" (held open), so renaming "tekon42.e" onto it fails;
// the copy and the locale value succeed: the outcome is the English-variant line.
TEST(InstallOutcome, FailedEnglishRenameShowsItsLineThenSetupFailed) {
    SetupRun run("enfailed");
    run.SetTarget(run.Dir() / "target");
    CreateDirectoryA(run.Target().c_str(), nullptr);
    HeldFile held(run.Target() + "\\Tekon42.dll");
    ASSERT_TRUE(held.Held());
    ASSERT_TRUE(run.Start("[T42setup]\r\npath=" + run.Target() + "\r\n"));

    std::vector<std::wstring> lines = FailedInstallation(run, 1, L"Exit");
    held.Release();
    EXPECT_EQ(lines, (std::vector<std::wstring>{L" ", L" ", L" ", L" ", L"Copy files to target folder...",
                                                L"Errors encountered during installing English language version.",
                                                L"Setup failed."}));
    EXPECT_TRUE(driver::FileExists(run.Target() + "\\tekon42.e")) << "the rename that failed left its file";
    EXPECT_TRUE(driver::FileExists(run.Target() + "\\kp2v4.wzr")) << "the other renames ran";
    EXPECT_FALSE(driver::Visible(run[IDC_BTNOK]));
    EXPECT_FALSE(driver::Enabled(run[IDC_BTNDALEJ]));
}

}  // namespace
