#include "ui/Gauge.h"

#include <algorithm>
#include <string>

#include "tools/Error.h"
#include "ui/Application.h"
#include "ui/Colors.h"
#include "ui/Form.h"

namespace {

// The text the gauge shows and gives as its name: the whole percentage and "%". Widened from
// to_string: to_wstring would bring the whole wide printf machinery along.
std::wstring PercentText(int percent) {
    std::string digits = std::to_string(percent);
    std::wstring text(digits.begin(), digits.end());
    return text + L'%';
}

}  // namespace

void TGauge::Create(TControl& parent, int id, TBounds design, bool visible) {
    // A device context of its own: the gauge paints outside WM_PAINT at every whole percent, and
    // fetching a shared one each time costs a third of such a paint under Wine.
    CreateOwnClass(parent, L"TGauge", CS_HREDRAW | CS_VREDRAW | CS_OWNDC, visible ? WS_VISIBLE : 0, 0, id, design, L"");
    TFontSpec font;
    font.Bold = true;
    font.Color = RGB(255, 255, 255);
    SetFont(font);
}

int TGauge::PercentDone() const {
    if (max_ <= min_) return 0;
    return static_cast<int>(static_cast<long long>(progress_ - min_) * 100 / (max_ - min_));
}

void TGauge::SetProgress(int progress) {
    int before = PercentDone();
    progress_ = std::clamp(progress, min_, max_);
    if (PercentDone() != before) PercentChanged();
    // The work that advances the gauge keeps the message loop waiting: answer the system meanwhile.
    Application.AnswerSentMessages("file");
}

void TGauge::SetMaxValue(int maxValue) {
    if (maxValue < min_) throw SetupError("Gauge maximum below its minimum");
    if (maxValue == max_) return;
    int before = PercentDone();
    max_ = maxValue;
    progress_ = std::min(progress_, max_);
    if (PercentDone() != before) {
        PercentChanged();
    } else {
        Repaint();
    }
}

// The name follows the percentage by itself (WM_GETTEXT): the event tells that it changed.
void TGauge::PercentChanged() {
    if (!handle_) return;
    Repaint();
    NotifyWinEvent(EVENT_OBJECT_NAMECHANGE, handle_, OBJID_CLIENT, CHILDID_SELF);
}

COLORREF TGauge::ForeColor() const { return foreColor_ == CLR_INVALID ? GetSysColor(COLOR_ACTIVECAPTION) : foreColor_; }

COLORREF TGauge::BackColor() const { return backColor_ == CLR_INVALID ? GetSysColor(COLOR_BTNFACE) : backColor_; }

void TGauge::SetForeColor(COLORREF color) {
    foreColor_ = color;
    if (handle_) InvalidateRect(handle_, nullptr, FALSE);
}

void TGauge::SetBackColor(COLORREF color) {
    backColor_ = color;
    if (handle_) InvalidateRect(handle_, nullptr, FALSE);
}

void TGauge::Repaint() {
    if (!handle_) return;
    HDC dc = GetDC(handle_);
    Paint(dc);
    ReleaseDC(handle_, dc);
    if (OnRepaint) OnRepaint(PercentDone());
}

// Each part is drawn by one opaque text output clipped to it: the bar with the percentage in the
// font colour, the rest with it in the bar colour. Every pixel is written once, so nothing
// flickers, and the text stays readable on both sides of the bar's edge, as on the classic gauge.
void TGauge::Paint(HDC dc) {
    RECT client{};
    GetClientRect(handle_, &client);
    int width = client.right;
    int height = client.bottom;
    if (width <= 0 || height <= 0) return;

    int percent = PercentDone();
    RECT filled{0, 0, MulDiv(width, percent, 100), height};
    RECT empty{filled.right, 0, width, height};
    std::wstring text = PercentText(percent);
    int length = static_cast<int>(text.size());

    // The gauge's own device context keeps what is selected into it between paints: selecting
    // the font (and the old one back) at every paint was half the cost of a paint under Wine.
    if (font_ && GetCurrentObject(dc, OBJ_FONT) != font_) SelectObject(dc, font_);
    SIZE extent{};
    GetTextExtentPoint32W(dc, text.c_str(), length, &extent);
    int x = (width - extent.cx) / 2;
    int y = (height - extent.cy) / 2;
    // In high contrast the bar is the system's highlight, as Windows draws a selection.
    const bool highContrast = HighContrast();
    COLORREF bar = highContrast ? GetSysColor(COLOR_HIGHLIGHT) : ForeColor();
    COLORREF back = highContrast ? GetSysColor(COLOR_BTNFACE) : BackColor();
    SetBkMode(dc, OPAQUE);
    SetBkColor(dc, bar);
    SetTextColor(dc,
                 ReadableText(Font().Color, bar, highContrast ? COLOR_HIGHLIGHTTEXT : COLOR_CAPTIONTEXT, highContrast));
    ExtTextOutW(dc, x, y, ETO_OPAQUE | ETO_CLIPPED, &filled, text.c_str(), static_cast<UINT>(length), nullptr);
    SetBkColor(dc, back);
    SetTextColor(dc, ReadableText(bar, back, COLOR_BTNTEXT, highContrast));
    ExtTextOutW(dc, x, y, ETO_OPAQUE | ETO_CLIPPED, &empty, text.c_str(), static_cast<UINT>(length), nullptr);
}

LRESULT TGauge::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_SETFONT: {
            font_ = reinterpret_cast<HFONT>(wParam);
            // Selected at once, so the font it replaces does not stay selected in the device context.
            HDC dc = GetDC(handle_);
            SelectObject(dc, font_ ? font_ : GetStockObject(SYSTEM_FONT));
            ReleaseDC(handle_, dc);
            if (LOWORD(lParam)) InvalidateRect(handle_, nullptr, FALSE);
            return 0;
        }
        case WM_GETFONT:
            return reinterpret_cast<LRESULT>(font_);
        // The window text is the percentage shown, answered when asked: storing it with the window
        // manager at each change (SetWindowText) cost thirty times what the paint costs under Wine.
        case WM_GETTEXTLENGTH:
            return static_cast<LRESULT>(PercentText(PercentDone()).size());
        case WM_GETTEXT: {
            auto* buffer = reinterpret_cast<wchar_t*>(lParam);
            if (!buffer || wParam == 0) return 0;
            std::wstring text = PercentText(PercentDone());
            size_t count = std::min(text.size(), static_cast<size_t>(wParam) - 1);
            text.copy(buffer, count);
            buffer[count] = L'\0';
            return static_cast<LRESULT>(count);
        }
        case WM_ERASEBKGND:
            return 1;  // WM_PAINT covers every pixel
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(handle_, &ps);
            Paint(dc);
            EndPaint(handle_, &ps);
            return 0;
        }
    }
    return TControl::WndProc(message, wParam, lParam);
}
