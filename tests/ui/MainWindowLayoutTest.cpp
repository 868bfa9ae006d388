// The designed layout of the main window and the shortcut dialog: every control's parent and
// rectangle at 96 DPI, the same scaled by 1.5 at 144 DPI, and screenshots of both languages at
// both DPIs in the artifacts folder, to look at.
// The setup program declares itself system-DPI aware (dpiAware in its manifest), so at 144 DPI
// Windows keeps its windows at 144 DPI and it lays them out itself. Had it no awareness, Windows
// would keep them at 96 DPI and stretch their pixels (blurred). The driver measures in physical
// pixels (see Driver.h): Windows would hand a DPI-unaware caller the sizes scaled back to 96.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "Driver.h"
#include "MainWindowSupport.h"
#include "forms/ControlIds.h"

namespace driver {

// Names the awareness in a failure message.
void PrintTo(DpiAwareness awareness, std::ostream* out) {
    static const char* const kNames[] = {"unknown", "DPI-unaware", "system-DPI aware", "per-monitor DPI aware"};
    int index = static_cast<int>(awareness) + 1;
    *out << (index >= 0 && index < 4 ? kNames[index] : "unknown");
}

}  // namespace driver

namespace {

using mainwindow::RunningSetup;
using mainwindow::Start;
using mainwindow::SystemDpi;

const int kForm2 = 0;   // the main window as a parent
const int kForm3 = -3;  // the shortcut dialog as a parent

struct Placement {
    int id;
    int parent;
    int left, top, width, height;  // in the parent's client area, at 96 DPI
};

const Placement kForm2Layout[] = {
    {IDC_PANEL4, kForm2, 0, 0, 492, 230},
    {IDC_PANEL1, IDC_PANEL4, 0, 0, 201, 230},
    {IDC_IMAGE1, IDC_PANEL1, 2, 2, 197, 187},
    {IDC_LABEL1, IDC_PANEL1, 2, 189, 197, 39},
    {IDC_PANEL2, IDC_PANEL4, 201, 0, 291, 230},
    {IDC_M1, IDC_PANEL2, 1, 1, 289, 129},
    {IDC_G1, IDC_PANEL2, 1, 130, 289, 14},
    {IDC_RG1, IDC_PANEL2, 1, 144, 289, 37},
    // The items share the group below its caption (a line of 13 pixels): two columns of
    // (289 - 10) / 2 pixels from 8 pixels in, 37 - 13 - 5 pixels high.
    {IDC_RG1_ITEM0, IDC_RG1, 8, 14, 139, 19},
    {IDC_RG1_ITEM1, IDC_RG1, 147, 14, 139, 19},
    {IDC_PANEL3, IDC_PANEL2, 1, 181, 289, 48},
    {IDC_GROUPBOX1, IDC_PANEL3, 1, 3, 287, 44},
    {IDC_BUTTON1, IDC_GROUPBOX1, 200, 13, 78, 25},
    {IDC_EDIT1, IDC_GROUPBOX1, 5, 16, 192, 21},
    {IDC_PANEL5, kForm2, 0, 230, 492, 43},
    {IDC_BTNDALEJ, IDC_PANEL5, 313, 8, 78, 26},
    {IDC_BTNKONIEC, IDC_PANEL5, 404, 8, 78, 26},
    {IDC_BTNOK, IDC_PANEL5, 404, 8, 78, 26},
};

const Placement kForm3Layout[] = {
    {IDC_F3_BITBTN1, kForm3, 21, 57, 75, 25},
    {IDC_F3_GROUPBOX1, kForm3, 0, 2, 220, 46},
    {IDC_F3_CHECKBOX1, IDC_F3_GROUPBOX1, 17, 19, 97, 17},
    {IDC_F3_CHECKBOX2, IDC_F3_GROUPBOX1, 112, 20, 97, 17},
    {IDC_F3_BITBTN2, kForm3, 120, 58, 75, 25},
};

int Scaled(int designed, int dpi) { return MulDiv(designed, dpi, 96); }

HWND ParentWindow(const RunningSetup& setup, int parent) {
    if (parent == kForm2) return setup.form;
    if (parent == kForm3) return setup.form3;
    return setup[parent];
}

// The manifest's dpiAware makes the setup program system-DPI aware on Windows, which keeps that
// for each of its windows. Wine 8 makes every program per-monitor aware, even the driver, which
// declares nothing and so is DPI-unaware on Windows (and on Wine 10): there, per-monitor is all
// its windows can show.
void ExpectSystemDpiAware(HWND window) {
    using driver::DpiAwareness;
    bool everyProgramAware = driver::OwnDpiAwareness() == DpiAwareness::PerMonitorAware;
    EXPECT_EQ(driver::WindowDpiAwareness(window),
              everyProgramAware ? DpiAwareness::PerMonitorAware : DpiAwareness::SystemAware);
}

void ExpectLayout(const RunningSetup& setup, int dpi) {
    SCOPED_TRACE("at " + std::to_string(dpi) + " DPI");
    ExpectSystemDpiAware(setup.form);
    ExpectSystemDpiAware(setup.form3);
    RECT client = driver::ClientRect(setup.form);
    EXPECT_EQ(client.right, Scaled(492, dpi));
    EXPECT_EQ(client.bottom, Scaled(273, dpi));
    RECT client3 = driver::ClientRect(setup.form3);
    EXPECT_EQ(client3.right, Scaled(221, dpi));
    EXPECT_EQ(client3.bottom, Scaled(88, dpi));

    for (const Placement* layout : {static_cast<const Placement*>(kForm2Layout), kForm3Layout}) {
        size_t count = layout == kForm2Layout ? std::size(kForm2Layout) : std::size(kForm3Layout);
        for (size_t i = 0; i < count; ++i) {
            const Placement& p = layout[i];
            SCOPED_TRACE("control " + std::to_string(p.id));
            HWND control = setup[p.id];
            ASSERT_NE(control, nullptr);
            EXPECT_EQ(GetParent(control), ParentWindow(setup, p.parent));
            RECT rect = driver::RectInParent(control);
            EXPECT_EQ(rect.left, Scaled(p.left, dpi));
            EXPECT_EQ(rect.top, Scaled(p.top, dpi));
            EXPECT_EQ(rect.right - rect.left, Scaled(p.width, dpi));
            EXPECT_EQ(rect.bottom - rect.top, Scaled(p.height, dpi));
        }
    }
}

void Shoot(HWND window, const std::string& name) {
    Sleep(300);  // let the last repaint reach the screen
    EXPECT_TRUE(driver::Screenshot(window, driver::ArtifactsDir() + "\\" + name + ".png")) << name;
}

// Screenshots of the main window in both languages and of the shortcut dialog, named after the
// run's locale, the language shown and the DPI.
void ShootBothLanguages(const RunningSetup& setup, const std::string& dpi) {
    std::string run = driver::PolishLocale() ? "pl" : "en";
    for (int item : {IDC_RG1_ITEM0, IDC_RG1_ITEM1}) {
        driver::Click(setup[item]);
        driver::Wait(*setup.process);
        std::string shown = item == IDC_RG1_ITEM0 ? "polish" : "english";
        Shoot(setup.form, "mainwindow-" + run + "locale-" + shown + "-" + dpi);
        ShowWindow(setup.form3, SW_SHOWNA);
        driver::Wait(*setup.process);
        Shoot(setup.form3, "shortcuts-" + run + "locale-" + shown + "-" + dpi);
        ShowWindow(setup.form3, SW_HIDE);
    }
}

TEST(MainWindowLayout, EveryControlWhereDesignedAt96Dpi) {
    RunningSetup setup = Start("layout96");
    ASSERT_NE(setup.form, nullptr);
    ASSERT_NE(setup.form3, nullptr);
    ExpectLayout(setup, 96);
    ShootBothLanguages(setup, "96dpi");
}

TEST(MainWindowLayout, EveryControlScaledByOneAndAHalfAt144Dpi) {
    if (driver::PolishLocale()) GTEST_SKIP() << "the run of the English locale checks 144 DPI";
    SystemDpi dpi(144);
    RunningSetup setup = Start("layout144");
    dpi.Restore();
    ASSERT_NE(setup.form, nullptr);
    ASSERT_NE(setup.form3, nullptr);
    ExpectLayout(setup, 144);
    ShootBothLanguages(setup, "144dpi");
}

}  // namespace
