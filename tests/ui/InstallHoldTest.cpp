// The installation holds once it has begun: while the long payload (_setup_long.exe) is being
// installed, the end of the session is refused and a request to close is ignored, and a text
// sent to the target folder's edit moves nothing; before Next and after the end, both work as
// designed.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "Driver.h"
#include "InstallSupport.h"
#include "SetupRun.h"
#include "StepHold.h"
#include "forms/ControlIds.h"

namespace {

using setuprun::LanguageOfLocale;
using setuprun::SetupRun;

// A message to another process's window; -1 when it is not answered. lParam may carry only a
// value, or a string that Windows copies across (WM_SETTEXT).
LRESULT Ask(HWND window, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
    return stephold::Ask(window, message, wParam, lParam);
}

// The system asks every program before a log-off; 1 lets it go on, 0 refuses.
LRESULT AskEndSession(HWND form) { return Ask(form, WM_QUERYENDSESSION, 0, static_cast<LPARAM>(ENDSESSION_LOGOFF)); }

// A run of the long setup up to the moment its files are being written: it is held half way
// through the generated files (StepHold.h) until Release.
class LongRun {
public:
    explicit LongRun(const char* tag) : run_(tag), language_(LanguageOfLocale()) {
        std::string manifest = driver::ReadFile(driver::BuildDir() + "\\payload_long\\files\\file.lst");
        for (size_t start = 0, end; (end = manifest.find("\r\n", start)) != std::string::npos; start = end + 2) {
            std::string line = manifest.substr(start, end - start);
            if (line.rfind("fill\\", 0) == 0) fill_.push_back(line);
        }
        // In the build tree: the test run's clean-up step deletes these thousands of files.
        const std::string installs = driver::BuildDir() + "\\long-install";
        CreateDirectoryA(installs.c_str(), nullptr);
        run_.SetTarget(installs + "\\" + tag + "-" + std::to_string(GetCurrentProcessId()) + "-" +
                       std::to_string(GetTickCount()));
    }
    SetupRun& Run() { return run_; }
    int Language() const { return language_; }
    bool Written(size_t i) const { return driver::FileExists(run_.Target() + "\\" + fill_[i]); }
    bool Extracting() const { return Written(0) && !Written(fill_.size() - 1); }
    bool AllWritten() const {
        for (size_t i = 0; i < fill_.size(); ++i) {
            if (!Written(i)) return false;
        }
        return driver::FileExists(run_.Target() + "\\tekon42.exe");
    }

    bool Start() {
        if (fill_.size() < 4000) return false;
        stephold::HoldEnvironment holds({&midway_});
        if (!run_.Start("[T42setup]\r\npath=" + run_.Target() + "\r\n", driver::BuildDir() + "\\_setup_long.exe")) {
            return false;
        }
        run_.ChooseLanguage(language_);
        return true;
    }
    // Next, the licence accepted, and the wait for the hold half way through the files.
    bool BeginInstalling() {
        HWND licence = run_.PressNextForLicence(language_);
        return licence && SetupRun::AcceptLicence(licence) &&
               midway_.WaitReached(run_.Process(), [&] { return run_.ShortcutDialogShown(); });
    }
    // The installation goes on from the hold.
    void Release() { midway_.Release(); }

private:
    SetupRun run_;
    int language_;
    std::vector<std::string> fill_;
    // The gauge's step comes once at its start and once after each file.
    stephold::StepHold midway_{"file", 5001};
};

TEST(InstallHold, RefusesTheEndOfTheSessionAndClosingOnlyWhileItInstalls) {
    LongRun long_run("hold");
    ASSERT_TRUE(long_run.Start());
    SetupRun& run = long_run.Run();
    const HWND form = run.Form();
    EXPECT_EQ(AskEndSession(form), 1) << "before Next, the session may end";

    ASSERT_TRUE(long_run.BeginInstalling());
    // While the files are written: refused, and every way of closing is ignored.
    EXPECT_EQ(AskEndSession(form), 0) << "the end of the session during the installation";
    EXPECT_EQ(Ask(form, WM_CLOSE), 0);
    EXPECT_EQ(Ask(form, WM_SYSCOMMAND, SC_CLOSE), 0);
    PostMessageW(form, WM_CLOSE, 0, 0);
    const bool askedWhileExtracting = long_run.Extracting();
    EXPECT_TRUE(askedWhileExtracting) << "the questions came while the files were written";
    EXPECT_TRUE(driver::Visible(form)) << "a close hid the window";
    long_run.Release();

    // The installation goes on to its end: every file, and the shortcut dialog as usual.
    HWND shortcuts = run.WaitShortcutDialog(120000);
    ASSERT_NE(shortcuts, nullptr) << "no shortcut dialog: the installation was stopped";
    EXPECT_TRUE(long_run.AllWritten());
    EXPECT_EQ(AskEndSession(form), 1) << "once installed, the session may end";
    // The close posted during the installation was dropped: the dialog stays for its answer.
    driver::Wait(run.Process());
    EXPECT_TRUE(run.ShortcutDialogShown());
    ASSERT_TRUE(run.DeclineShortcuts(shortcuts));
    EXPECT_TRUE(run.Process().Running());
    EXPECT_EQ(AskEndSession(form), 1);

    // After the end, closing works as designed.
    Ask(form, WM_CLOSE);
    EXPECT_TRUE(run.Process().WaitExit(10000)) << "a close after the installation ends the program";
}

// The folder read at Next is the one the language rules and the links use, whatever text the
// edit is sent meanwhile.
TEST(InstallHold, TheTargetIsTheOneOfNext) {
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) << "the links are read through COM";
    LongRun long_run("target");
    ASSERT_TRUE(long_run.Start());
    SetupRun& run = long_run.Run();
    const std::string target = run.Target();
    const std::string elsewhere = target + "-elsewhere";
    const std::string link = install::ShellFolder("Desktop") + "\\Tekon42.lnk";
    DeleteFileA(link.c_str());

    ASSERT_TRUE(long_run.BeginInstalling());
    const std::wstring other = driver::Widen(elsewhere);
    EXPECT_EQ(Ask(run[IDC_EDIT1], WM_SETTEXT, 0, reinterpret_cast<LPARAM>(other.c_str())), TRUE);
    EXPECT_TRUE(long_run.Extracting()) << "the text came while the files were written";
    long_run.Release();

    HWND shortcuts = run.WaitShortcutDialog(120000);
    ASSERT_NE(shortcuts, nullptr);
    driver::Click(driver::Control(shortcuts, IDC_F3_BITBTN1));  // Yes, both boxes checked
    ASSERT_TRUE(driver::WaitFor([&] { return driver::Visible(run[IDC_BTNOK]); }));

    std::optional<install::Link> made = install::ReadLink(link);
    ASSERT_TRUE(made.has_value()) << link;
    EXPECT_EQ(made->path, target + "\\Tekon42.exe");
    EXPECT_EQ(made->workingDirectory, target);
    DeleteFileA(link.c_str());
    DeleteFileA((install::ShellFolder("Programs") + "\\Vemar\\Tekon42.lnk").c_str());
    // The language rules ran in the folder of Next: English keeps the English module under the
    // application's name and writes the locale value for that path; Polish removes the English files.
    if (long_run.Language() == 1) {
        EXPECT_TRUE(driver::FileExists(target + "\\tekon42.dll"));
        EXPECT_TRUE(install::ReadUserString(install::kLocalesKey, target + "\\tekon42.exe").has_value());
    } else {
        EXPECT_FALSE(driver::FileExists(target + "\\Tekon42e.hlp"));
    }
    EXPECT_FALSE(driver::DirExists(elsewhere)) << "something was written to the folder sent during the copy";
    driver::Click(run[IDC_BTNOK]);
    EXPECT_TRUE(run.Process().WaitExit(10000));
    CoUninitialize();
}

// Starts the shipped payload with the steps a test can hold at (_setup_steps.exe), held at hold,
// and takes it to the licence accepted.
bool StartStepsAndAccept(SetupRun& run, stephold::StepHold& hold, int language) {
    {
        stephold::HoldEnvironment holds({&hold});
        if (!run.Start("[T42setup]\r\npath=" + run.Target() + "\r\n", driver::BuildDir() + "\\_setup_steps.exe")) {
            return false;
        }
    }
    return run.ChooseLanguageAndAccept(language);
}

// The hold lasts to the end of the language rules and the locale value: held just after them
// (StepHold.h), the program still refuses the end of the session and a close, and goes on to
// its end. The shipped payload, with the steps a test can hold at (_setup_steps.exe).
TEST(InstallHold, LastsUntilTheLanguageRulesAndTheLocaleValueAreDone) {
    const int language = LanguageOfLocale();
    stephold::StepHold rules("rules", 1);
    SetupRun run("hold-rules");
    run.SetTarget(run.Dir() / "target");
    ASSERT_TRUE(StartStepsAndAccept(run, rules, language));
    const HWND form = run.Form();
    ASSERT_TRUE(rules.WaitReached(run.Process(), [&] { return run.ShortcutDialogShown(); }))
        << "the program did not answer the system after the rules";

    // The rules have run.
    if (language == 1) {
        EXPECT_TRUE(driver::FileExists(run.Target() + "\\tekon42.dll"));
        EXPECT_TRUE(install::ReadUserString(install::kLocalesKey, run.Target() + "\\tekon42.exe").has_value());
    } else {
        EXPECT_FALSE(driver::FileExists(run.Target() + "\\Tekon42e.hlp"));
    }
    // The step answers once: a close posted meanwhile is dropped with the hold's end, and the
    // question of the end of the session is answered there.
    PostMessageW(form, WM_CLOSE, 0, 0);
    EXPECT_EQ(stephold::Ask(form, WM_QUERYENDSESSION, 0, static_cast<LPARAM>(ENDSESSION_LOGOFF)), 0)
        << "the end of the session while the rules ran";
    rules.Release();

    HWND shortcuts = run.WaitShortcutDialog();
    ASSERT_NE(shortcuts, nullptr) << "no shortcut dialog: the installation was stopped";
    driver::Wait(run.Process());
    EXPECT_TRUE(driver::Visible(form)) << "the close posted during the rules hid the window";
    EXPECT_TRUE(run.ShortcutDialogShown());
    EXPECT_EQ(AskEndSession(form), 1) << "once installed, the session may end";
    ASSERT_TRUE(run.DeclineShortcuts(shortcuts));
    driver::Click(run[IDC_BTNOK]);
    EXPECT_TRUE(run.Process().WaitExit(10000));
}

// The session ends all the same while the payload is checked, before anything is written: the
// program ends without making the target folder or showing a box. The shipped payload, held at
// a piece of its check (_setup_steps.exe).
TEST(InstallHold, TheSessionEndedDuringTheCheckEndsTheProgramWithNothingWritten) {
    const int language = LanguageOfLocale();
    stephold::StepHold checking("check", 2);
    SetupRun run("ended-check");
    run.SetTarget(run.Dir() / "target");
    ASSERT_TRUE(StartStepsAndAccept(run, checking, language));
    ASSERT_TRUE(checking.WaitReached(run.Process(), [&] { return driver::DirExists(run.Target()); }))
        << "the check never stopped to answer between its pieces";

    EXPECT_EQ(stephold::Ask(run.Form(), WM_ENDSESSION, TRUE, static_cast<LPARAM>(ENDSESSION_CRITICAL)), 0);
    checking.Release();
    EXPECT_TRUE(run.Process().WaitExit(60000)) << "the program went on after the session ended";
    EXPECT_FALSE(driver::DirExists(run.Target())) << "the target folder was made after the session ended";
    if (run.Process().Running()) TerminateProcess(run.Process().Handle(), 1);
}

// The session ends all the same during the installation (shut down anyway, or a critical end):
// before the program answers, after which Windows may end it at any moment, the earlier
// installation is back whole, and the program then ends by itself. The end state is checked
// whole: every file and folder, what the language rules touch (an earlier English module, which
// the Polish rules delete), and the locale value, which the English rules write.
TEST(InstallHold, TheSessionEndedAnywayPutsTheEarlierInstallationBack) {
    LongRun long_run("ended");
    SetupRun& run = long_run.Run();
    const std::string target = run.Target();
    // An earlier installation's files, one at the start and one at the end of the manifest.
    const std::vector<std::string> earlier = {"fill\\00\\f00000.bin", "tekon42.exe", "Tekon42.dll"};
    for (const char* folder : {"", "\\fill", "\\fill\\00"}) CreateDirectoryA((target + folder).c_str(), nullptr);
    driver::WriteFile(target + "\\keep.txt", "the user's own");
    for (const std::string& file : earlier) {
        driver::WriteFile(target + "\\" + file, "the earlier installation's " + file);
    }
    const std::string valueName = target + "\\tekon42.exe";
    ASSERT_TRUE(install::WriteUserString(install::kLocalesKey, valueName, "XYZ"));
    auto tree = [&] {
        std::vector<std::string> entries;
        driver::WalkTree(target, [&](const std::string& relative, const WIN32_FIND_DATAA& entry) {
            const bool folder = (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
            entries.push_back(relative + "=" + (folder ? "<folder>" : driver::ReadFile(target + "\\" + relative)));
        });
        return entries;
    };
    const std::vector<std::string> before = tree();
    ASSERT_TRUE(long_run.Start());
    ASSERT_TRUE(long_run.BeginInstalling());

    EXPECT_EQ(Ask(run.Form(), WM_ENDSESSION, TRUE, static_cast<LPARAM>(ENDSESSION_CRITICAL)), 0);
    // Answered: what Windows would leave if it ended the program now.
    const std::vector<std::string> atTheAnswer = tree();
    const std::optional<std::string> valueAtTheAnswer = install::ReadUserString(install::kLocalesKey, valueName);
    long_run.Release();
    EXPECT_TRUE(run.Process().WaitExit(120000)) << "the program went on after the session ended";
    if (run.Process().Running()) TerminateProcess(run.Process().Handle(), 1);

    EXPECT_EQ(atTheAnswer, before) << "the earlier installation was not back when the session's end was answered";
    EXPECT_EQ(valueAtTheAnswer, std::optional<std::string>("XYZ"));
    EXPECT_EQ(tree(), before);
    EXPECT_EQ(install::ReadUserString(install::kLocalesKey, valueName), std::optional<std::string>("XYZ"));
    EXPECT_FALSE(run.ShortcutDialogShown());
}

}  // namespace
