#include "ui/Gauge.h"

#include <algorithm>
#include <string>

#include "tools/Error.h"
#include "ui/Form.h"

void TGauge::Create(TControl& parent, int id, TBounds design, bool visible) {
    CreateOwnClass(parent, L"TGauge", visible ? WS_VISIBLE : 0, 0, id, design, L"");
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
    if (PercentDone() != before) Repaint();
}

void TGauge::SetMaxValue(int maxValue) {
    if (maxValue < min_) throw SetupError("Gauge maximum below its minimum");
    if (maxValue == max_) return;
    max_ = maxValue;
    progress_ = std::min(progress_, max_);
    Repaint();
}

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

// Drawn off screen and copied in one go, so the text never flickers over the bar. The text is
// drawn twice, clipped: in the font colour over the bar and in the bar colour over the rest,
// so every part of it stays readable, as on the classic gauge.
void TGauge::Paint(HDC dc) {
    RECT client{};
    GetClientRect(handle_, &client);
    int width = client.right;
    int height = client.bottom;
    if (width <= 0 || height <= 0) return;

    HDC memory = buffer_.Get(dc, width, height);
    if (!memory) return;
    HGDIOBJ oldFont = font_ ? SelectObject(memory, font_) : nullptr;

    int percent = PercentDone();
    RECT filled{0, 0, MulDiv(width, percent, 100), height};
    RECT empty{filled.right, 0, width, height};
    SetBkColor(memory, foreColor_);
    ExtTextOutW(memory, 0, 0, ETO_OPAQUE, &filled, nullptr, 0, nullptr);
    SetBkColor(memory, backColor_);
    ExtTextOutW(memory, 0, 0, ETO_OPAQUE, &empty, nullptr, 0, nullptr);

    // Widened from to_string: to_wstring would bring the whole wide printf machinery along.
    std::string digits = std::to_string(percent);
    std::wstring text(digits.begin(), digits.end());
    text += L'%';
    SIZE extent{};
    GetTextExtentPoint32W(memory, text.c_str(), static_cast<int>(text.size()), &extent);
    int x = (width - extent.cx) / 2;
    int y = (height - extent.cy) / 2;
    SetBkMode(memory, TRANSPARENT);
    COLORREF textColor = Font().Color == CLR_INVALID ? GetSysColor(COLOR_WINDOWTEXT) : Font().Color;
    SetTextColor(memory, textColor);
    ExtTextOutW(memory, x, y, ETO_CLIPPED, &filled, text.c_str(), static_cast<UINT>(text.size()), nullptr);
    SetTextColor(memory, foreColor_);
    ExtTextOutW(memory, x, y, ETO_CLIPPED, &empty, text.c_str(), static_cast<UINT>(text.size()), nullptr);

    BitBlt(dc, 0, 0, width, height, memory, 0, 0, SRCCOPY);
    if (oldFont) SelectObject(memory, oldFont);
}

HDC TGauge::TPaintBuffer::Get(HDC dc, int width, int height) {
    if (dc_ && width == width_ && height == height_) return dc_;
    Release();
    dc_ = CreateCompatibleDC(dc);
    bitmap_ = dc_ ? CreateCompatibleBitmap(dc, width, height) : nullptr;
    if (!bitmap_) {
        Release();
        return nullptr;
    }
    oldBitmap_ = SelectObject(dc_, bitmap_);
    width_ = width;
    height_ = height;
    return dc_;
}

void TGauge::TPaintBuffer::Release() {
    if (dc_ && oldBitmap_) SelectObject(dc_, oldBitmap_);
    if (bitmap_) DeleteObject(bitmap_);
    if (dc_) DeleteDC(dc_);
    dc_ = nullptr;
    bitmap_ = nullptr;
    oldBitmap_ = nullptr;
    width_ = height_ = 0;
}

LRESULT TGauge::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_SETFONT:
            font_ = reinterpret_cast<HFONT>(wParam);
            if (LOWORD(lParam)) InvalidateRect(handle_, nullptr, FALSE);
            return 0;
        case WM_GETFONT:
            return reinterpret_cast<LRESULT>(font_);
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
