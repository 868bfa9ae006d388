// The real _setup.exe under a dark colour scheme set through SetSysColors before it starts: every
// text of the main window, of the licence dialog and of the shortcut dialog, in the language of
// the run's locale, reaches a contrast of at least 4.5:1 (WCAG 2.1) against its background, as
// measured from the screen. The texts that the design gives the window-text colour take the
// scheme's, and the design's fixed blue gives way where it would not read on the scheme's black.
// Screenshots of each window are left in the artifacts folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "ContrastSupport.h"
#include "Driver.h"
#include "SetupRun.h"
#include "forms/ControlIds.h"

namespace {

using contrast::MeasureText;
using setuprun::LanguageOfLocale;
using setuprun::SetupRun;

const double kReadable = 4.5;

// Dark in the manner of Windows' high-contrast black: white texts on black, grey frames, a dark
// caption colour under the gauge's white percentage.
const std::vector<std::pair<int, COLORREF>> kDarkScheme = {
    {COLOR_BTNFACE, RGB(0, 0, 0)},           {COLOR_WINDOW, RGB(0, 0, 0)},
    {COLOR_WINDOWTEXT, RGB(255, 255, 255)},  {COLOR_BTNTEXT, RGB(255, 255, 255)},
    {COLOR_BTNSHADOW, RGB(128, 128, 128)},   {COLOR_BTNHIGHLIGHT, RGB(192, 192, 192)},
    {COLOR_3DDKSHADOW, RGB(96, 96, 96)},     {COLOR_3DLIGHT, RGB(160, 160, 160)},
    {COLOR_WINDOWFRAME, RGB(255, 255, 255)}, {COLOR_GRAYTEXT, RGB(0, 255, 0)},
    {COLOR_HIGHLIGHT, RGB(26, 235, 255)},    {COLOR_HIGHLIGHTTEXT, RGB(0, 0, 0)},
    {COLOR_ACTIVECAPTION, RGB(0, 0, 128)},   {COLOR_CAPTIONTEXT, RGB(255, 255, 255)},
};

// Measures each control's text; a disabled control is left out, as WCAG leaves out the text of
// an inactive control.
void ExpectReadable(const SetupRun& run, HWND window, const char* windowName, const std::vector<int>& ids) {
    for (int id : ids) {
        HWND control = driver::Control(window, id);
        ASSERT_NE(control, nullptr) << windowName << " control " << id;
        if (!driver::Enabled(control)) continue;
        contrast::TextContrast measured = MeasureText(run.Process(), control);
        EXPECT_GT(measured.pixels, 10) << windowName << " control " << id << ": no text can be seen, "
                                       << contrast::Describe(measured);
        EXPECT_GE(measured.ratio, kReadable) << windowName << " control " << id << ": " << contrast::Describe(measured);
    }
}

TEST(DarkScheme, EveryTextReadsInTheMainWindowTheLicenceAndTheShortcutDialog) {
    const int language = LanguageOfLocale();
    const std::string tag = driver::PolishLocale() ? "pl" : "en";
    contrast::ScopedSysColors scheme(kDarkScheme);
    SetupRun run("dark");
    run.SetTarget(run.Dir() / "Target");
    ASSERT_TRUE(run.Start("[T42setup]\r\npath=" + run.Target() + "\r\n"));
    run.ChooseLanguage(language);

    ExpectReadable(run, run.Form(), "main window",
                   {IDC_LABEL1, IDC_M1, IDC_RG1, IDC_RG1_ITEM0, IDC_RG1_ITEM1, IDC_GROUPBOX1, IDC_BUTTON1, IDC_EDIT1,
                    IDC_BTNDALEJ, IDC_BTNKONIEC});
    driver::Screenshot(run.Form(), driver::ArtifactsDir() + "\\dark-main-" + tag + ".png");

    HWND licence = run.PressNextForLicence(language);
    ASSERT_NE(licence, nullptr);
    driver::Click(driver::Control(licence, IDC_LIC_RADIOBUTTON1));
    driver::Wait(run.Process());
    ExpectReadable(run, licence, "licence dialog",
                   {IDC_LIC_MEMO1, IDC_LIC_RADIOBUTTON1, IDC_LIC_RADIOBUTTON2, IDC_LIC_BITBTN1, IDC_LIC_BITBTN2});
    driver::Screenshot(licence, driver::ArtifactsDir() + "\\dark-licence-" + tag + ".png");

    driver::Click(driver::Control(licence, IDC_LIC_BITBTN1));
    HWND shortcuts = run.WaitShortcutDialog();
    ASSERT_NE(shortcuts, nullptr) << "the installation did not succeed";
    driver::Wait(run.Process());
    ExpectReadable(run, shortcuts, "shortcut dialog",
                   {IDC_F3_GROUPBOX1, IDC_F3_CHECKBOX1, IDC_F3_CHECKBOX2, IDC_F3_BITBTN1, IDC_F3_BITBTN2});
    driver::Screenshot(shortcuts, driver::ArtifactsDir() + "\\dark-shortcuts-" + tag + ".png");

    ASSERT_TRUE(run.DeclineShortcuts(shortcuts));
    ExpectReadable(run, run.Form(), "main window at the end", {IDC_M1, IDC_BTNOK});
    driver::Screenshot(run.Form(), driver::ArtifactsDir() + "\\dark-installed-" + tag + ".png");

    // The full gauge: its percentage on the bar, the bar's colour the most common one.
    std::map<COLORREF, int> gauge = contrast::SettledColors(run.Process(), run[IDC_G1]);
    std::vector<std::pair<int, COLORREF>> byCount;
    for (const auto& [color, count] : gauge) byCount.push_back({count, color});
    std::sort(byCount.rbegin(), byCount.rend());
    ASSERT_GE(byCount.size(), 2u) << "the gauge shows no percentage";
    EXPECT_GE(contrast::Ratio(byCount[0].second, byCount[1].second), kReadable) << "the gauge's percentage on its bar";

    driver::Click(run[IDC_BTNOK]);
    EXPECT_TRUE(run.Process().WaitExit(10000));
}

}  // namespace
