// Outcomes of installations through the real _setup.exe: each shows its own line in the welcome
// text; a failure's after everything the installation did has been put back, a success's before
// the shortcut dialog opens.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Driver.h"
#include "InstallSupport.h"
#include "SetupRun.h"
#include "StepHold.h"
#include "forms/ControlIds.h"

namespace {

using setuprun::SetupRun;

// Waits for the failed state of an installation under way, and gives M1's lines.
std::vector<std::wstring> FailedLines(SetupRun& run, const wchar_t* exitCaption) {
    EXPECT_TRUE(driver::WaitFor([&] { return driver::Text(run[IDC_BTNKONIEC]) == exitCaption; }, 60000));
    driver::Wait(run.Process());
    EXPECT_FALSE(run.ShortcutDialogShown()) << "no shortcut dialog after a failure";
    return run.M1();
}

// Runs an installation of the language into the run's target and waits for the failed state.
std::vector<std::wstring> FailedInstallation(SetupRun& run, int language, const wchar_t* exitCaption) {
    run.ChooseLanguage(language);
    HWND licence = run.PressNextForLicence(language);
    EXPECT_NE(licence, nullptr);
    if (!licence || !SetupRun::AcceptLicence(licence)) return {};
    return FailedLines(run, exitCaption);
}

// Every file and folder below folder, sorted.
std::vector<std::string> Entries(const std::string& folder) {
    std::vector<std::string> entries;
    driver::WalkTree(folder,
                     [&](const std::string& relative, const WIN32_FIND_DATAA&) { entries.push_back(relative); });
    std::sort(entries.begin(), entries.end());
    return entries;
}

// A success: the welcome text tells it, and answers whoever asks, while the shortcut dialog has
// not opened yet; the dialog comes after it. Held where the program answers the outcome
// ("outcome", _setup_steps.exe), the question sent there is answered with the success line.
TEST(InstallOutcome, ASuccessIsToldBeforeTheShortcutDialogOpens) {
    struct TCase {
        int language;
        const wchar_t* success;
    };
    for (const TCase& c :
         {TCase{0, L"Program zainstalowano pomyślnie."}, TCase{1, L"TEKON42 installed successfully."}}) {
        stephold::StepHold outcome("outcome", 1);
        SetupRun run(c.language ? "entold" : "pltold");
        run.SetTarget(run.Dir() / "target");
        {
            stephold::HoldEnvironment holds({&outcome});
            ASSERT_TRUE(
                run.Start("[T42setup]\r\npath=" + run.Target() + "\r\n", driver::BuildDir() + "\\_setup_steps.exe"));
        }
        ASSERT_TRUE(run.ChooseLanguageAndAccept(c.language));
        ASSERT_TRUE(outcome.WaitReached(run.Process(), [&] { return run.ShortcutDialogShown(); }))
            << "the shortcut dialog opened before the outcome was told: " << c.language;
        EXPECT_FALSE(run.ShortcutDialogShown()) << c.language;
        EXPECT_EQ(run.M1(), (std::vector<std::wstring>{L" ", L" ", L" ", L" ", c.success})) << c.language;
        outcome.Release();

        HWND shortcuts = run.WaitShortcutDialog();
        ASSERT_NE(shortcuts, nullptr) << c.language;
        ASSERT_TRUE(run.DeclineShortcuts(shortcuts));
        driver::Click(run[IDC_BTNOK]);
        EXPECT_TRUE(run.Process().WaitExit(10000)) << c.language;
        install::DeleteUserValue(install::kLocalesKey, run.Target() + "\\tekon42.exe");
    }
}

// The copy fails before its first file: a file stands where the payload makes its folder "dane".
// What the copy had done is put back: the earlier installation's file and the file in the way
// are all the folder holds.
TEST(InstallOutcome, AFailedCopyShowsItsLinesWithTheFolderAsItWas) {
    for (int language : {0, 1}) {
        SetupRun run(language ? "enfailed" : "plfailed");
        run.SetTarget(run.Dir() / "target");
        CreateDirectoryA(run.Target().c_str(), nullptr);
        driver::WriteFile(run.Target() + "\\TEKON42.HLP", "the earlier installation's");
        driver::WriteFile(run.Target() + "\\dane", "in the way");
        ASSERT_TRUE(run.Start("[T42setup]\r\npath=" + run.Target() + "\r\n"));

        std::vector<std::wstring> lines = FailedInstallation(run, language, language ? L"Exit" : L"Koniec");
        EXPECT_EQ(lines, language
                             ? (std::vector<std::wstring>{L" ", L" ", L" ", L" ", L"Copy files to target folder...",
                                                          L"Errors encountered during copying.", L"Setup failed."})
                             : (std::vector<std::wstring>{
                                   L" ", L" ", L" ", L" ", L"Kopiuje pliki do katalogu docelowego...",
                                   L"Wystąpił błąd podczas kopiowania.", L"Instalacja nie powiodła się."}));
        EXPECT_EQ(Entries(run.Target()), (std::vector<std::string>{"TEKON42.HLP", "dane"})) << language;
        EXPECT_EQ(driver::ReadFile(run.Target() + "\\TEKON42.HLP"), "the earlier installation's");
    }
}

// A file appears, after the check, under the first name the rules delete ("Tekon42.dll", in
// either language): the delete cannot free it, which fails the installation with the rules' line
// of the language, and everything is put back; the file that appeared is not the installation's,
// and stays. The shipped payload, held at the gauge's last step (_setup_steps.exe).
TEST(InstallOutcome, ARuleThatCannotDeleteItsFileShowsTheLanguagesLine) {
    const size_t files = install::ManifestFiles().size();
    for (int language : {0, 1}) {
        stephold::StepHold last("file", static_cast<int>(files) + 1);
        SetupRun run(language ? "enrule" : "plrule");
        run.SetTarget(run.Dir() / "target");
        CreateDirectoryA(run.Target().c_str(), nullptr);
        {
            stephold::HoldEnvironment holds({&last});
            ASSERT_TRUE(
                run.Start("[T42setup]\r\npath=" + run.Target() + "\r\n", driver::BuildDir() + "\\_setup_steps.exe"));
        }
        ASSERT_TRUE(run.ChooseLanguageAndAccept(language));
        ASSERT_TRUE(last.WaitReached(run.Process(), [&] { return run.ShortcutDialogShown(); }));
        EXPECT_TRUE(driver::FileExists(run.Target() + "\\tekon42.exe")) << "held once the files were written";
        driver::WriteFile(run.Target() + "\\Tekon42.dll", "not the installation's");
        last.Release();

        std::vector<std::wstring> lines = FailedLines(run, language ? L"Exit" : L"Koniec");
        EXPECT_EQ(lines,
                  language
                      ? (std::vector<std::wstring>{L" ", L" ", L" ", L" ", L"Copy files to target folder...",
                                                   L"Errors encountered during installing English language version.",
                                                   L"Setup failed."})
                      : (std::vector<std::wstring>{L" ", L" ", L" ", L" ", L"Kopiuje pliki do katalogu docelowego...",
                                                   L"Wystąpił błąd podczas instalowania polskiej wersji językowej.",
                                                   L"Instalacja nie powiodła się."}));
        EXPECT_EQ(Entries(run.Target()), std::vector<std::string>{"Tekon42.dll"}) << language;
        EXPECT_EQ(driver::ReadFile(run.Target() + "\\Tekon42.dll"), "not the installation's");
        EXPECT_FALSE(install::ReadUserString(install::kLocalesKey, run.Target() + "\\tekon42.exe").has_value());
        EXPECT_FALSE(driver::Visible(run[IDC_BTNOK]));
        EXPECT_FALSE(driver::Enabled(run[IDC_BTNDALEJ]));
        driver::Click(run[IDC_BTNKONIEC]);
        EXPECT_TRUE(run.Process().WaitExit(10000));
    }
}

}  // namespace
