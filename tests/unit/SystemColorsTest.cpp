// The system's colours against the design's fixed ones: the contrast rule, and what the controls
// draw while Windows' high-contrast mode is on. Wine always reports it off, so the test program's
// import of SystemParametersInfoW is swapped for a stand-in that reports it on, as Windows does
// once the user has switched it on.
#include <gtest/gtest.h>

#include <set>

#include "GaugeForm.h"
#include "ImportHook.h"
#include "ui/Colors.h"
#include "ui/Form.h"
#include "ui/Gauge.h"
#include "ui/Label.h"
#include "ui/Memo.h"

namespace {

const COLORREF kBlack = RGB(0, 0, 0);
const COLORREF kWhite = RGB(255, 255, 255);
const COLORREF kBlue = RGB(0, 0, 255);       // the welcome text's
const COLORREF kYellow = RGB(244, 221, 53);  // the logo's panel

TEST(ContrastRatio, IsWcagsFigure) {
    struct Case {
        COLORREF a, b;
        double ratio;
    };
    const Case cases[] = {
        {kBlack, kWhite, 21.0}, {kWhite, kBlack, 21.0},         {kBlue, kBlue, 1.0},
        {kBlue, kBlack, 2.44},  // the welcome text on a black button face
        {kBlue, kYellow, 6.24}, {kWhite, RGB(0, 0, 128), 16.0}, {RGB(118, 118, 118), kWhite, 4.54},
    };
    for (const Case& c : cases) EXPECT_NEAR(ContrastRatio(c.a, c.b), c.ratio, 0.01) << std::hex << c.a << " " << c.b;
}

TEST(ReadableText, KeepsTheDesignedColourOnlyWhereItReadsAndHighContrastIsOff) {
    struct Case {
        const char* name;
        COLORREF designed, background;
        bool highContrast;
        bool designedKept;  // else the system colour
    };
    const Case cases[] = {
        {"blue on the classic grey", kBlue, RGB(212, 208, 200), false, true},
        {"blue on a black face", kBlue, kBlack, false, false},
        {"white on a dark caption colour", kWhite, RGB(0, 0, 128), false, true},
        {"white on a light caption colour", kWhite, RGB(166, 202, 240), false, false},
        {"just above 4.5:1", RGB(118, 118, 118), kWhite, false, true},
        {"just below 4.5:1", RGB(119, 119, 119), kWhite, false, false},
        {"blue on grey in high contrast", kBlue, RGB(212, 208, 200), true, false},
        {"no designed colour", CLR_INVALID, kWhite, false, false},
    };
    for (const Case& c : cases) {
        COLORREF expected = c.designedKept ? c.designed : GetSysColor(COLOR_WINDOWTEXT);
        EXPECT_EQ(ReadableText(c.designed, c.background, COLOR_WINDOWTEXT, c.highContrast), expected) << c.name;
    }
}

// SystemParametersInfoW as Windows answers it with high contrast on.
ImportHook* parametersHook = nullptr;

BOOL WINAPI HighContrastOn(UINT action, UINT param, PVOID data, UINT update) {
    if (action == SPI_GETHIGHCONTRAST && data) {
        auto* contrast = static_cast<HIGHCONTRASTW*>(data);
        contrast->dwFlags = HCF_HIGHCONTRASTON | HCF_AVAILABLE;
        contrast->lpszDefaultScheme = nullptr;
        return TRUE;
    }
    return reinterpret_cast<decltype(&SystemParametersInfoW)>(parametersHook->Original())(action, param, data, update);
}

class HighContrastMode {
public:
    HighContrastMode() : hook_("user32.dll", "SystemParametersInfoW", reinterpret_cast<void*>(&HighContrastOn)) {
        parametersHook = &hook_;
    }
    HighContrastMode(const HighContrastMode&) = delete;
    HighContrastMode& operator=(const HighContrastMode&) = delete;
    ~HighContrastMode() { parametersHook = nullptr; }

private:
    ImportHook hook_;
};

// The colours a window shows, read through its own device context.
std::set<COLORREF> ColorsOf(HWND window) {
    RECT client{};
    GetClientRect(window, &client);
    HDC dc = GetDC(window);
    std::set<COLORREF> colors;
    for (int y = 0; y < client.bottom; ++y) {
        for (int x = 0; x < client.right; ++x) colors.insert(GetPixel(dc, x, y));
    }
    ReleaseDC(window, dc);
    return colors;
}

TEST(HighContrast, IsReadFromTheSystem) {
    EXPECT_FALSE(HighContrast()) << "Wine reports high contrast off";
    HighContrastMode on;
    EXPECT_TRUE(HighContrast());
}

// The welcome text's fixed blue on the system's button face, and the logo's blue on its own
// yellow, as the main window has them.
class TextsForm : public TForm {
public:
    TextsForm() {
        CreateForm(L"T42ColorsTestForm", 300, 80, TBorderStyle::Single, nullptr, nullptr);
        Welcome.Create(*this, 100, TBounds{0, 0, 300, 40}, true, false);
        Welcome.SetFont(TFontSpec{L"MS Sans Serif", 13, true, false, kBlue});
        Welcome.Lines.Add(L"TEKON42.EXE");
        Logo.Create(*this, 101, TBounds{0, 40, 300, 40}, TAlignment::Center, true, L"TEKON42");
        Logo.SetFont(TFontSpec{L"MS Sans Serif", 27, true, false, kBlue});
        Logo.SetColor(kYellow);
        ShowWindow(handle_, SW_SHOWNA);
        UpdateWindow(handle_);
    }
    TMemo Welcome;
    TLabel Logo;
};

void Repaint(HWND window) {
    InvalidateRect(window, nullptr, TRUE);
    UpdateWindow(window);
}

TEST(HighContrast, TheWelcomeTextTakesTheSystemsTextColourTheLogoStays) {
    TextsForm form;
    ASSERT_TRUE(ColorsOf(form.Welcome.Handle()).count(kBlue)) << "the designed blue, high contrast off";
    HighContrastMode on;
    Repaint(form.Welcome.Handle());
    Repaint(form.Logo.Handle());
    std::set<COLORREF> welcome = ColorsOf(form.Welcome.Handle());
    EXPECT_FALSE(welcome.count(kBlue)) << "the fixed blue is still drawn in high contrast";
    EXPECT_TRUE(welcome.count(GetSysColor(COLOR_WINDOWTEXT))) << "no text in the system's text colour";
    EXPECT_TRUE(welcome.count(GetSysColor(COLOR_BTNFACE))) << "the background is the system's button face";
    std::set<COLORREF> logo = ColorsOf(form.Logo.Handle());
    EXPECT_TRUE(logo.count(kBlue) && logo.count(kYellow)) << "the logo is artwork and keeps its colours";
}

// In high contrast the gauge is drawn as Windows draws a selection: the system's highlight
// colours for the bar and its percentage, the button face and button text for the rest, whatever
// colours it was given.
TEST(HighContrast, TheGaugeTakesTheSystemsColours) {
    GaugeForm form;
    TGauge& gauge = form.Gauge;
    gauge.SetForeColor(RGB(0, 0, 255));
    gauge.SetBackColor(RGB(255, 255, 0));
    TFontSpec font;
    font.Bold = true;
    font.Color = kWhite;
    gauge.SetFont(font);
    gauge.SetMaxValue(100);
    HighContrastMode on;
    gauge.SetProgress(50);  // the percentage straddles the bar's edge

    RECT client{};
    GetClientRect(gauge.Handle(), &client);
    const int middle = client.right / 2;
    HDC dc = GetDC(gauge.Handle());
    std::set<COLORREF> bar, rest;
    for (int y = 0; y < client.bottom; ++y) {
        for (int x = 0; x < client.right; ++x) (x < middle ? bar : rest).insert(GetPixel(dc, x, y));
    }
    ReleaseDC(gauge.Handle(), dc);
    const COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT), highlightText = GetSysColor(COLOR_HIGHLIGHTTEXT);
    const COLORREF face = GetSysColor(COLOR_BTNFACE), buttonText = GetSysColor(COLOR_BTNTEXT);
    EXPECT_TRUE(bar.count(highlight)) << "the bar is not the highlight colour";
    EXPECT_TRUE(bar.count(highlightText)) << "the percentage on the bar is not in the highlight text colour";
    EXPECT_TRUE(rest.count(face)) << "the rest is not the button face";
    EXPECT_TRUE(rest.count(buttonText)) << "the percentage off the bar is not in the button text colour";
    for (COLORREF fixed : {RGB(0, 0, 255), RGB(255, 255, 0)}) {
        EXPECT_FALSE(bar.count(fixed) || rest.count(fixed)) << std::hex << fixed << " still drawn";
    }
}

}  // namespace
