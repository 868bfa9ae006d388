// Nothing in the main window acts while a modal window of the real _setup.exe is up: clicks that
// reach its buttons anyway (queued while the program was busy, posted by another program, or an
// accessibility tool's "invoke") do nothing, so one run installs at most once.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "Driver.h"
#include "SetupRun.h"
#include "forms/ControlIds.h"

namespace {

using setuprun::LanguageOfLocale;
using setuprun::SetupRun;

// Two clicks on Next posted back to back: the second arrives while the licence dialog of the
// first is up. One licence dialog, one installation, one shortcut dialog.
TEST(DisabledWindow, TwoNextClicksInstallOnce) {
    const int language = LanguageOfLocale();
    SetupRun run("twonext");
    run.SetTarget(run.Dir() / "target");
    ASSERT_TRUE(run.Start("[T42setup]\r\npath=" + run.Target() + "\r\n"));
    HWND next = run[IDC_BTNDALEJ];
    driver::Click(next);
    driver::Click(next);

    HWND licence = driver::WaitWindow(run.Process(), SetupRun::LicenceClass(language));
    ASSERT_NE(licence, nullptr);
    driver::Wait(run.Process());
    ASSERT_TRUE(SetupRun::AcceptLicence(licence));
    HWND shortcuts = run.WaitShortcutDialog();
    ASSERT_NE(shortcuts, nullptr);
    // A file of the installation, removed here: a second installation would write it again.
    const std::string witness = run.Target() + "\\CID.ENG";
    ASSERT_TRUE(driver::FileExists(witness));
    ASSERT_TRUE(DeleteFileA(witness.c_str()));
    ASSERT_TRUE(run.DeclineShortcuts(shortcuts));

    ASSERT_TRUE(driver::Wait(run.Process()));
    EXPECT_FALSE(run.ShortcutDialogShown()) << "a second shortcut dialog";
    EXPECT_FALSE(driver::Visible(licence)) << "a second licence dialog";
    EXPECT_FALSE(driver::FileExists(witness)) << "a second installation";
    EXPECT_TRUE(driver::Visible(run[IDC_BTNOK]));
}

struct ModalCase {
    const char* name;
    std::string ini;  // %T stands for a target folder of the run
    // Brings the modal window up from the main window and returns it.
    std::function<HWND(SetupRun&, int language)> open;
    // Closes it again.
    std::function<void(HWND)> close;
};

HWND OpenLicence(SetupRun& run, int language) { return run.PressNextForLicence(language); }

HWND OpenAfterAccepting(SetupRun& run, int language, const wchar_t* className, const std::wstring& caption) {
    HWND licence = run.PressNextForLicence(language);
    if (!licence || !SetupRun::AcceptLicence(licence)) return nullptr;
    return driver::WaitDialog(run.Process(), className, caption, 60000);
}

const ModalCase kModalCases[] = {
    {"licence dialog", "[T42setup]\r\npath=%T\r\n", OpenLicence,
     [](HWND licence) { driver::Click(driver::Control(licence, IDC_LIC_BITBTN2)); }},
    {"folder error box", "[T42setup]\r\npath=Q:\\T42 nowhere\r\n",
     [](SetupRun& run, int language) { return OpenAfterAccepting(run, language, L"#32770", L"Błąd"); },
     [](HWND box) { driver::Click(driver::Control(box, IDOK)); }},
    {"shortcut dialog", "[T42setup]\r\npath=%T\r\n",
     [](SetupRun& run, int language) { return OpenAfterAccepting(run, language, L"TForm3", L""); },
     [](HWND shortcuts) { driver::Click(driver::Control(shortcuts, IDC_F3_BITBTN2)); }},
};

// Browse... (Button1) clicked while a modal window is up opens no folder dialog, so the target
// folder cannot change under the installation that reads it.
TEST(DisabledWindow, BrowseDoesNothingWhileAModalWindowIsUp) {
    const int language = LanguageOfLocale();
    for (const ModalCase& c : kModalCases) {
        SCOPED_TRACE(c.name);
        SetupRun run("browse");
        run.SetTarget(run.Dir() / "target");
        std::string ini = c.ini;
        if (size_t at = ini.find("%T"); at != std::string::npos) ini.replace(at, 2, run.Target());
        ASSERT_TRUE(run.Start(ini));
        HWND modal = c.open(run, language);
        ASSERT_NE(modal, nullptr);
        std::wstring target = driver::Text(run[IDC_EDIT1]);

        driver::Click(run[IDC_BUTTON1]);
        ASSERT_TRUE(driver::Wait(run.Process()));
        HWND folderDialog = driver::FindDialog(run.Process(), L"#32770", L"Wybierz folder");
        if (folderDialog) driver::Click(driver::Control(folderDialog, IDCANCEL));
        EXPECT_EQ(folderDialog, nullptr) << "the folder dialog opened behind the " << c.name;
        EXPECT_EQ(driver::Text(run[IDC_EDIT1]), target);
        EXPECT_TRUE(driver::Visible(modal));

        c.close(modal);
        EXPECT_TRUE(driver::WaitGone(modal));
    }
}

// The shortcut dialog waits hidden from the start, and stays enabled while hidden. A click on its
// Yes creates no shortcut: with nothing else up, and while the licence dialog disables its owner.
TEST(DisabledWindow, HiddenShortcutDialogDoesNothing) {
    const int language = LanguageOfLocale();
    for (bool licenceUp : {false, true}) {
        SCOPED_TRACE(licenceUp ? "the licence dialog up" : "nothing up");
        SetupRun run("hiddenyes");
        run.SetTarget(run.Dir() / "target");
        ASSERT_TRUE(run.Start("[T42setup]\r\npath=" + run.Target() + "\r\n"));
        const std::string links[] = {install::ShellFolder("Desktop") + "\\Tekon42.lnk",
                                     install::ShellFolder("Programs") + "\\Vemar\\Tekon42.lnk"};
        for (const std::string& link : links) DeleteFileA(link.c_str());
        HWND licence = licenceUp ? run.PressNextForLicence(language) : nullptr;
        if (licenceUp) ASSERT_NE(licence, nullptr);
        HWND form3 = driver::FindTopWindow(run.Process(), L"TForm3");
        ASSERT_NE(form3, nullptr);
        ASSERT_FALSE(driver::Visible(form3));

        driver::Click(driver::Control(form3, IDC_F3_BITBTN1));
        driver::Wait(run.Process());

        for (const std::string& link : links) {
            EXPECT_FALSE(driver::FileExists(link)) << link;
            DeleteFileA(link.c_str());
        }
        if (licenceUp) {
            EXPECT_TRUE(driver::Visible(licence));
            driver::Click(driver::Control(licence, IDC_LIC_BITBTN2));
            EXPECT_TRUE(driver::WaitGone(licence));
        }
    }
}

}  // namespace
