#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "GaugeForm.h"
#include "ImportHook.h"
#include "tools/Error.h"
#include "ui/Form.h"
#include "ui/Gauge.h"

namespace {

const COLORREF kBar = RGB(0, 0, 255);
const COLORREF kBack = RGB(255, 255, 0);

// Reads one pixel of what the window shows, through its own device context.
COLORREF PixelAt(HWND window, int x, int y) {
    HDC dc = GetDC(window);
    COLORREF color = GetPixel(dc, x, y);
    ReleaseDC(window, dc);
    return color;
}

TEST(Gauge, ClampsProgressIntoItsRange) {
    GaugeForm form;
    TGauge& gauge = form.Gauge;
    gauge.SetMaxValue(10);
    const std::pair<int, int> cases[] = {{5, 5}, {-1, 0}, {11, 10}, {10, 10}, {0, 0}, {1 << 30, 10}};
    for (const auto& [set, expected] : cases) {
        gauge.SetProgress(set);
        EXPECT_EQ(gauge.Progress(), expected) << set;
    }
    gauge.SetProgress(8);
    gauge.SetMaxValue(4);
    EXPECT_EQ(gauge.Progress(), 4) << "a lower maximum pulls the progress down";
    EXPECT_EQ(gauge.PercentDone(), 100);
}

TEST(Gauge, RefusesAMaximumBelowTheMinimum) {
    GaugeForm form;
    TGauge& gauge = form.Gauge;
    gauge.SetMaxValue(7);
    gauge.SetProgress(3);
    EXPECT_THROW(gauge.SetMaxValue(-1), SetupError);
    EXPECT_EQ(gauge.MaxValue(), 7);
    EXPECT_EQ(gauge.Progress(), 3);
    gauge.SetMaxValue(0);
    EXPECT_EQ(gauge.MaxValue(), 0);
    EXPECT_EQ(gauge.PercentDone(), 0) << "an empty range reads 0 per cent";
}

TEST(Gauge, PercentIsCutDownToAWholeNumber) {
    GaugeForm form;
    TGauge& gauge = form.Gauge;
    gauge.SetMaxValue(30);
    std::vector<int> seen;
    for (int step = 0; step <= 30; ++step) {
        gauge.SetProgress(step);
        seen.push_back(gauge.PercentDone());
    }
    const std::vector<int> expected = {0,  3,  6,  10, 13, 16, 20, 23, 26, 30, 33, 36, 40, 43, 46, 50,
                                       53, 56, 60, 63, 66, 70, 73, 76, 80, 83, 86, 90, 93, 96, 100};
    EXPECT_EQ(seen, expected);
}

TEST(Gauge, RepaintsOncePerWholePercentAndWhenTheMaximumChanges) {
    GaugeForm form;
    TGauge& gauge = form.Gauge;
    std::vector<int> repaints;
    gauge.OnRepaint = [&](int percent) { repaints.push_back(percent); };

    gauge.SetMaxValue(1000);
    ASSERT_EQ(repaints, std::vector<int>{0});
    for (int step = 0; step <= 1000; ++step) gauge.SetProgress(step);
    ASSERT_EQ(repaints.size(), 101u);
    for (int percent = 0; percent <= 100; ++percent) EXPECT_EQ(repaints[percent], percent);

    repaints.clear();
    gauge.SetProgress(1000);  // no change
    gauge.SetMaxValue(1000);  // no change
    EXPECT_TRUE(repaints.empty());
    gauge.SetMaxValue(2000);  // 50 per cent now
    EXPECT_EQ(repaints, std::vector<int>{50});
}

// The extraction runs without pumping messages: what the user sees must change all the same.
TEST(Gauge, PaintsAtOnceWithoutAMessageLoop) {
    GaugeForm form;
    TGauge& gauge = form.Gauge;
    gauge.SetForeColor(kBar);
    gauge.SetBackColor(kBack);
    gauge.SetMaxValue(4);
    gauge.SetProgress(0);
    UpdateWindow(gauge.Handle());  // the colour change paints once, through WM_PAINT

    RECT client{};
    GetClientRect(gauge.Handle(), &client);
    int left = 1;
    int right = client.right - 2;
    int top = 0;  // above the text
    ASSERT_EQ(PixelAt(gauge.Handle(), left, top), kBack);

    gauge.SetProgress(2);  // 50 per cent, nothing pumped from here on
    EXPECT_EQ(PixelAt(gauge.Handle(), left, top), kBar);
    EXPECT_EQ(PixelAt(gauge.Handle(), right, top), kBack);

    gauge.SetMaxValue(2);  // 100 per cent by a new maximum alone
    EXPECT_EQ(PixelAt(gauge.Handle(), right, top), kBar);

    MSG message;
    EXPECT_FALSE(PeekMessageW(&message, gauge.Handle(), WM_PAINT, WM_PAINT, PM_NOREMOVE))
        << "no paint was queued for the changes";
}

// A paint at once covers the gauge at its size of the moment: after a resize, the whole new width
// and height.
TEST(Gauge, PaintsItsWholeAreaAfterAResize) {
    GaugeForm form;
    TGauge& gauge = form.Gauge;
    gauge.SetForeColor(kBar);
    gauge.SetBackColor(kBack);
    gauge.SetMaxValue(10);
    gauge.SetProgress(5);  // painted at the designed size
    RECT before{};
    GetClientRect(gauge.Handle(), &before);

    SetWindowPos(gauge.Handle(), nullptr, 0, 0, before.right - 100, before.bottom + 6,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
    gauge.SetProgress(10);  // 100 per cent, painted at once at the new size
    RECT after{};
    GetClientRect(gauge.Handle(), &after);
    ASSERT_EQ(after.right, before.right - 100);
    EXPECT_EQ(PixelAt(gauge.Handle(), after.right - 1, 0), kBar);
    EXPECT_EQ(PixelAt(gauge.Handle(), after.right - 1, after.bottom - 1), kBar);

    SetWindowPos(gauge.Handle(), nullptr, 0, 0, before.right, before.bottom,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
    gauge.SetProgress(0);  // grown back: the background reaches the right edge again
    EXPECT_EQ(PixelAt(gauge.Handle(), before.right - 1, 0), kBack);
    EXPECT_EQ(PixelAt(gauge.Handle(), before.right - 1, before.bottom - 1), kBack);
}

// The percentage reads on both sides of the bar's edge: white over the bar, the bar's colour
// over the background.
TEST(Gauge, TextReadsOverBarAndBackground) {
    GaugeForm form;
    TGauge& gauge = form.Gauge;
    gauge.SetForeColor(kBar);
    gauge.SetBackColor(kBack);
    gauge.SetMaxValue(100);
    gauge.SetProgress(50);  // the text "50%" straddles the bar's edge
    RECT client{};
    GetClientRect(gauge.Handle(), &client);
    int middle = client.right / 2;
    bool whiteOnBar = false;
    bool barOnBack = false;
    for (int y = 0; y < client.bottom; ++y) {
        for (int x = middle - 20; x < middle + 20; ++x) {
            COLORREF pixel = PixelAt(gauge.Handle(), x, y);
            if (x < middle && pixel == RGB(255, 255, 255)) whiteOnBar = true;
            if (x >= middle + 1 && pixel == kBar) barOnBack = true;
        }
    }
    EXPECT_TRUE(whiteOnBar);
    EXPECT_TRUE(barOnBack);
}

// The size of a text's ink: the box around every pixel that is not the background colour.
template <class Pixel>
SIZE InkSize(int width, int height, COLORREF background, Pixel pixel) {
    int left = width, right = -1, top = height, bottom = -1;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (pixel(x, y) == background) continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    return {right - left + 1, bottom - top + 1};
}

// The percentage is drawn in the gauge's font at every paint, whether at once or through
// WM_PAINT: its own device context keeps the font between paints.
TEST(Gauge, DrawsThePercentageInItsFont) {
    GaugeForm form;
    TGauge& gauge = form.Gauge;
    gauge.SetForeColor(kBar);
    gauge.SetBackColor(kBack);
    gauge.SetMaxValue(100);
    RECT client{};
    GetClientRect(gauge.Handle(), &client);

    // "100%" drawn in the gauge's font off screen, white on the bar's colour.
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, client.right, client.bottom);
    HGDIOBJ oldBitmap = SelectObject(memory, bitmap);
    HGDIOBJ oldFont = SelectObject(memory, reinterpret_cast<HFONT>(SendMessageW(gauge.Handle(), WM_GETFONT, 0, 0)));
    SetBkColor(memory, kBar);
    SetTextColor(memory, RGB(255, 255, 255));
    ExtTextOutW(memory, 0, 0, ETO_OPAQUE, &client, L"100%", 4, nullptr);
    SIZE expected = InkSize(client.right, client.bottom, kBar, [&](int x, int y) { return GetPixel(memory, x, y); });
    SelectObject(memory, oldFont);
    SelectObject(memory, oldBitmap);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    ASSERT_GT(expected.cy, 0);

    auto onScreen = [&] {  // at 100 per cent everything but the text is the bar's colour
        return InkSize(client.right, client.bottom, kBar, [&](int x, int y) { return PixelAt(gauge.Handle(), x, y); });
    };
    for (int paint = 0; paint < 3; ++paint) {
        gauge.SetProgress(0);
        gauge.SetProgress(100);  // painted at once
        SIZE ink = onScreen();
        EXPECT_EQ(ink.cx, expected.cx) << "paint " << paint;
        EXPECT_EQ(ink.cy, expected.cy) << "paint " << paint;
    }
    InvalidateRect(gauge.Handle(), nullptr, FALSE);
    UpdateWindow(gauge.Handle());  // through WM_PAINT
    SIZE ink = onScreen();
    EXPECT_EQ(ink.cx, expected.cx);
    EXPECT_EQ(ink.cy, expected.cy);
}

// Windows refuses to delete a font that is selected into a device context (DeleteObject returns
// zero: its page, "Return value"); Wine deletes it later, once it is deselected. DeleteObject is
// replaced through the test program's import table by a stand-in that refuses as Windows does
// for a font selected into the gauge's own device context.
HWND watchedGauge = nullptr;
ImportHook* deleteHook = nullptr;
int refusedDeletes = 0;

BOOL WINAPI DeleteObjectAsWindows(HGDIOBJ object) {
    if (watchedGauge) {
        HDC own = GetDC(watchedGauge);  // CS_OWNDC: the same device context every time
        bool selected = GetCurrentObject(own, OBJ_FONT) == object;
        ReleaseDC(watchedGauge, own);
        if (selected) {
            ++refusedDeletes;
            return FALSE;
        }
    }
    return reinterpret_cast<decltype(&DeleteObject)>(deleteHook->Original())(object);
}

TEST(Gauge, AReplacedFontIsFreed) {
    GaugeForm form;
    TGauge& gauge = form.Gauge;
    ImportHook windows("gdi32.dll", "DeleteObject", reinterpret_cast<void*>(&DeleteObjectAsWindows));
    deleteHook = &windows;
    watchedGauge = gauge.Handle();
    refusedDeletes = 0;
    for (int change = 0; change < 3; ++change) {  // as the main window sets the gauge's font after creating it
        auto before = reinterpret_cast<HFONT>(SendMessageW(gauge.Handle(), WM_GETFONT, 0, 0));
        TFontSpec font;
        font.Bold = change % 2 == 0;
        font.Height = 11 + change;
        gauge.SetFont(font);
        auto now = reinterpret_cast<HFONT>(SendMessageW(gauge.Handle(), WM_GETFONT, 0, 0));
        EXPECT_NE(now, before) << change;
        EXPECT_EQ(GetObjectType(before), 0u) << "the replaced font is still allocated, change " << change;
    }
    watchedGauge = nullptr;
    deleteHook = nullptr;
    EXPECT_EQ(refusedDeletes, 0) << "a font was deleted while selected into the gauge's device context";
}

// The percentage as the gauge's name, which assistive technology reads from its window text, and
// a name-change event for each new percentage, seen through the test program's import of
// NotifyWinEvent.
struct WinEvent {
    DWORD event;
    HWND window;
    LONG object, child;
    std::wstring name;  // the window's text when the event was raised
};
std::vector<WinEvent> raised;
ImportHook* notifyHook = nullptr;

void WINAPI RecordWinEvent(DWORD event, HWND window, LONG object, LONG child) {
    wchar_t text[32] = L"";
    GetWindowTextW(window, text, 32);
    raised.push_back({event, window, object, child, text});
    reinterpret_cast<decltype(&NotifyWinEvent)>(notifyHook->Original())(event, window, object, child);
}

TEST(Gauge, GivesItsPercentageAsItsNameAndAnEventForEachChange) {
    GaugeForm form;
    TGauge& gauge = form.Gauge;
    EXPECT_EQ(gauge.Text(), L"0%") << "the name before any progress";
    ImportHook notify("user32.dll", "NotifyWinEvent", reinterpret_cast<void*>(&RecordWinEvent));
    notifyHook = &notify;
    raised.clear();

    gauge.SetMaxValue(200);  // still 0 per cent: no event
    for (int step = 0; step <= 200; ++step) {
        gauge.SetProgress(step);
        EXPECT_EQ(gauge.Text(), std::to_wstring(step / 2) + L"%") << step;
    }
    gauge.SetMaxValue(400);  // 50 per cent by a new maximum
    notifyHook = nullptr;

    ASSERT_EQ(raised.size(), 101u) << "one event per new percentage";
    for (size_t i = 0; i < raised.size(); ++i) {
        const int percent = i < 100 ? static_cast<int>(i) + 1 : 50;
        EXPECT_EQ(raised[i].event, static_cast<DWORD>(EVENT_OBJECT_NAMECHANGE)) << i;
        EXPECT_EQ(raised[i].window, gauge.Handle()) << i;
        EXPECT_EQ(raised[i].object, OBJID_CLIENT) << i;
        EXPECT_EQ(raised[i].child, CHILDID_SELF) << i;
        EXPECT_EQ(raised[i].name, std::to_wstring(percent) + L"%") << "the name is set before the event, " << i;
    }
}

}  // namespace
