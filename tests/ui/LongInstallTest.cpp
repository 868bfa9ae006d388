// A long installation stays visibly alive: a setup built from a payload of 10,000 small files
// before the shipped ones (_setup_long.exe) shows its progress line and gauge while it writes,
// answers the messages the system sends it, takes no input meanwhile, and a click on Cancel does
// not stop it halfway. The test holds the program half way through the files (StepHold.h) and
// looks and acts there, so the moment is the same on any machine.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Driver.h"
#include "ScreenPixels.h"
#include "SetupRun.h"
#include "StepHold.h"
#include "forms/ControlIds.h"

namespace {

using setuprun::LanguageOfLocale;
using setuprun::SetupRun;
using stephold::HoldEnvironment;
using stephold::StepHold;

// The generated files of the long payload, in manifest order (the build's copy of its manifest).
std::vector<std::string> FillFiles() {
    std::string manifest = driver::ReadFile(driver::BuildDir() + "\\payload_long\\files\\file.lst");
    std::vector<std::string> files;
    for (size_t start = 0, end; (end = manifest.find("\r\n", start)) != std::string::npos; start = end + 2) {
        std::string line = manifest.substr(start, end - start);
        if (line.rfind("fill\\", 0) == 0) files.push_back(line);
    }
    return files;
}

RECT ClientOnScreen(HWND window) {
    RECT rect{};
    GetClientRect(window, &rect);
    MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

LRESULT Ask(HWND window, UINT message, WPARAM wParam = 0) { return stephold::Ask(window, message, wParam); }

// The top of line `line` (from 0) of a multi-line edit, in its client coordinates.
int LineTop(HWND edit, int line) {
    LRESULT index = Ask(edit, EM_LINEINDEX, static_cast<WPARAM>(line));
    LRESULT position = index < 0 ? -1 : Ask(edit, EM_POSFROMCHAR, static_cast<WPARAM>(index));
    return position < 0 ? -1 : static_cast<short>(HIWORD(position));
}

TEST(LongInstallation, ShowsProgressAnswersTheSystemAndNoClickStopsIt) {
    const int language = LanguageOfLocale();
    const std::vector<std::string> fill = FillFiles();
    ASSERT_GE(fill.size(), 4000u) << "the long payload";
    // The gauge's step comes once at its start and once after each file: the hold comes with
    // half of the generated files written.
    const size_t half = fill.size() / 2;
    StepHold midway("file", static_cast<int>(half) + 1);
    SetupRun run("long");
    // In the build tree, not below the prefix's temporary folder: deleting thousands of files takes
    // Wine far longer than writing them, so the test run's clean-up step removes them from outside.
    const std::string installs = driver::BuildDir() + "\\long-install";
    CreateDirectoryA(installs.c_str(), nullptr);
    run.SetTarget(installs + "\\" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(GetTickCount()));
    {
        HoldEnvironment holds({&midway});
        ASSERT_TRUE(run.Start("[T42setup]\r\npath=" + run.Target() + "\r\n", driver::BuildDir() + "\\_setup_long.exe"));
    }
    run.ChooseLanguage(language);
    HWND memo = run[IDC_M1];
    HWND gauge = run[IDC_G1];
    HWND edit = run[IDC_EDIT1];
    auto written = [&](size_t i) { return driver::FileExists(run.Target() + "\\" + fill[i]); };

    HWND licence = run.PressNextForLicence(language);
    ASSERT_NE(licence, nullptr);
    ASSERT_TRUE(SetupRun::AcceptLicence(licence));

    // Half way: the screen is read; Cancel clicked; Browse... invoked as a screen reader does (a
    // sent click, which the program sees while it answers); a key typed into the folder's field,
    // which must wait in the queue until the copy has ended; and the system's "is it responding".
    ASSERT_TRUE(midway.WaitReached(run.Process(), [&] { return run.ShortcutDialogShown(); }))
        << "the installation did not stop to answer at each file";
    EXPECT_TRUE(written(half - 1));
    EXPECT_FALSE(written(half + 1));
    ScreenPixels memoPixels(ClientOnScreen(memo));
    ScreenPixels gaugePixels(ClientOnScreen(gauge));
    const std::vector<int> textRows = memoPixels.RowsNotOf(GetSysColor(COLOR_BTNFACE), 0, memoPixels.Width());
    const COLORREF gaugeLeft = gaugePixels.At(0, 0);
    const COLORREF gaugeRight = gaugePixels.At(gaugePixels.Width() - 1, 0);
    driver::Screenshot(run.Form(), driver::ArtifactsDir() + "\\long-install-midway.png");
    // The folder's field is read-only: a selection posted to it shows whether a posted message
    // was taken from the queue during the copy.
    const LRESULT selection = Ask(edit, EM_GETSEL);
    driver::Click(run[IDC_BTNKONIEC]);
    PostMessageW(edit, EM_SETSEL, 1, 2);
    // A click that acted would open the folder dialog, and the answer would wait for it to close.
    EXPECT_EQ(Ask(run[IDC_BUTTON1], BM_CLICK), 0) << "the sent click was not answered";
    EXPECT_EQ(driver::FindTopWindow(run.Process(), L"#32770"), nullptr) << "a sent click opened the folder dialog";
    EXPECT_EQ(Ask(run.Form(), WM_NULL), 0) << "the window did not answer the system while it installed";
    EXPECT_NE(selection, -1);
    EXPECT_NE(selection, MAKELRESULT(1, 2));
    EXPECT_EQ(Ask(edit, EM_GETSEL), selection) << "a message posted during the copy was handled during it";
    EXPECT_FALSE(written(fill.size() - 1));
    midway.Release();

    // Cancel did not act: the program goes on to the shortcut dialog, and every file is there.
    HWND shortcuts = run.WaitShortcutDialog(120000);
    EXPECT_TRUE(driver::Visible(run.Form())) << "Cancel closed the window";
    ASSERT_NE(shortcuts, nullptr) << "no shortcut dialog: the installation did not go on to its end";
    size_t missing = 0;
    for (size_t i = 0; i < fill.size(); ++i) missing += written(i) ? 0 : 1;
    EXPECT_EQ(missing, 0u) << "files not written";
    EXPECT_TRUE(driver::FileExists(run.Target() + "\\tekon42.exe"));

    // The progress line showed at once: the four blank lines above it showed nothing, and the text
    // lay within the fifth line (where the success line now stands, on the same four blank lines).
    const int fifth = LineTop(memo, 4);
    const int lineHeight = fifth - LineTop(memo, 3);
    ASSERT_GT(lineHeight, 0);
    ASSERT_FALSE(textRows.empty()) << "the memo shows no text";
    EXPECT_GE(textRows.front(), fifth) << "text above the progress line: the welcome text still shows";
    EXPECT_LT(textRows.back(), fifth + lineHeight) << "text below the progress line";
    // The gauge is past 0 % and short of 100 %.
    EXPECT_EQ(gaugeLeft, GetSysColor(COLOR_ACTIVECAPTION)) << "the gauge's bar has not started";
    EXPECT_EQ(gaugeRight, GetSysColor(COLOR_BTNFACE)) << "the gauge is full half way";

    ASSERT_TRUE(run.DeclineShortcuts(shortcuts));
    EXPECT_TRUE(run.Process().Running());
    driver::Click(run[IDC_BTNOK]);
    EXPECT_TRUE(run.Process().WaitExit(10000));
}

}  // namespace
