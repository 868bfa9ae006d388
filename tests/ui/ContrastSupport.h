#pragma once
// The contrast of a control's text as the screen shows it, measured from the pixels: the control
// is read from the screen with its text and again with its text taken away (then put back). The
// colour that the text added most of is the text's, the most common colour without it the
// background's; pictures, frames and focus marks are in both readings and cancel out. Text that
// cannot be seen adds nothing, and reads as no text at all.
#include <windows.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Driver.h"
#include "ScreenPixels.h"

namespace contrast {

// The colour counts of what the screen shows in a window's rectangle.
inline std::map<COLORREF, int> ScreenColors(HWND window) {
    RECT rect{};
    GetWindowRect(window, &rect);
    std::map<COLORREF, int> counts;
    if (rect.right <= rect.left || rect.bottom <= rect.top) return counts;
    const ScreenPixels screen(rect);
    for (COLORREF pixel : screen.Pixels()) ++counts[pixel];
    return counts;
}

// True while the window or a window in it has a part that its program has yet to paint.
inline bool PaintPending(HWND window) {
    if (GetUpdateRect(window, nullptr, FALSE)) return true;
    for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (PaintPending(child)) return true;
    }
    return false;
}

// The screen once the program has painted: every part of the window painted (the system keeps
// the parts left to paint), then read until two readings agree, as the display takes what was
// painted on its own time.
inline std::map<COLORREF, int> SettledColors(const driver::Process& process, HWND window) {
    driver::Wait(process);
    EXPECT_TRUE(driver::WaitFor([&] { return !PaintPending(window); }, 30000)) << "the window was never painted";
    driver::Wait(process);
    std::map<COLORREF, int> last = ScreenColors(window);
    for (int round = 0; round < 20; ++round) {
        Sleep(100);
        std::map<COLORREF, int> now = ScreenColors(window);
        if (now == last) break;
        last = std::move(now);
    }
    return last;
}

// WCAG 2.1's contrast ratio, worked out here apart from the program's own.
inline double Ratio(COLORREF a, COLORREF b) {
    auto luminance = [](COLORREF color) {
        auto channel = [](int value) {
            double c = value / 255.0;
            return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(GetRValue(color)) + 0.7152 * channel(GetGValue(color)) +
               0.0722 * channel(GetBValue(color));
    };
    double first = luminance(a), second = luminance(b);
    if (first < second) std::swap(first, second);
    return (first + 0.05) / (second + 0.05);
}

struct TextContrast {
    COLORREF text = CLR_INVALID;
    COLORREF background = CLR_INVALID;
    int pixels = 0;  // how many more pixels of the text's colour the text brought
    double ratio = 0;
};

inline std::string Describe(const TextContrast& measured) {
    char buffer[160];
    auto rgb = [](COLORREF color) {  // as #RRGGBB
        return static_cast<unsigned long>((GetRValue(color) << 16) | (GetGValue(color) << 8) | GetBValue(color));
    };
    std::snprintf(buffer, sizeof(buffer), "text #%06lX on #%06lX (%d pixels): %.2f:1", rgb(measured.text),
                  rgb(measured.background), measured.pixels, measured.ratio);
    return buffer;
}

// Measures the text of one control of the running program (see the top of this file).
inline TextContrast MeasureText(const driver::Process& process, HWND control) {
    const std::wstring text = driver::Text(control);
    std::map<COLORREF, int> with = SettledColors(process, control);
    DWORD_PTR ignored = 0;
    SendMessageTimeoutW(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L""), SMTO_ABORTIFHUNG, 5000, &ignored);
    std::map<COLORREF, int> without = SettledColors(process, control);
    SendMessageTimeoutW(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()), SMTO_ABORTIFHUNG, 5000,
                        &ignored);
    driver::Wait(process);

    TextContrast measured;
    int most = 0;
    for (const auto& [color, count] : without) {
        if (count > most) most = count, measured.background = color;
    }
    for (const auto& [color, count] : with) {
        if (color == measured.background) continue;
        auto before = without.find(color);
        int added = count - (before == without.end() ? 0 : before->second);
        if (added > measured.pixels) measured.pixels = added, measured.text = color;
    }
    if (measured.pixels > 0) measured.ratio = Ratio(measured.text, measured.background);
    return measured;
}

// A colour scheme set through SetSysColors for the run of a test, and the one before it put
// back at its end. The whole prefix's desktop sees it: programs started meanwhile read it.
class ScopedSysColors {
public:
    explicit ScopedSysColors(const std::vector<std::pair<int, COLORREF>>& scheme) {
        for (const auto& [index, color] : scheme) {
            indexes_.push_back(index);
            saved_.push_back(GetSysColor(index));
            colors_.push_back(color);
        }
        SetSysColors(static_cast<int>(indexes_.size()), indexes_.data(), colors_.data());
    }
    ScopedSysColors(const ScopedSysColors&) = delete;
    ScopedSysColors& operator=(const ScopedSysColors&) = delete;
    ~ScopedSysColors() { SetSysColors(static_cast<int>(indexes_.size()), indexes_.data(), saved_.data()); }

private:
    std::vector<int> indexes_;
    std::vector<COLORREF> saved_, colors_;
};

}  // namespace contrast
