#include "ui/Panel.h"

#include "ui/Form.h"

namespace {

// Draws one bevel of the given width just inside rect and shrinks rect past it.
void DrawBevel(HDC dc, RECT& rect, TBevel bevel, int width) {
    if (bevel == TBevel::None) return;
    COLORREF light = GetSysColor(COLOR_BTNHIGHLIGHT);
    COLORREF dark = GetSysColor(COLOR_BTNSHADOW);
    COLORREF topLeft = bevel == TBevel::Raised ? light : dark;
    COLORREF bottomRight = bevel == TBevel::Raised ? dark : light;
    for (int i = 0; i < width; ++i) {
        HBRUSH top = CreateSolidBrush(topLeft);
        HBRUSH bottom = CreateSolidBrush(bottomRight);
        RECT edge{rect.left, rect.top, rect.right - 1, rect.top + 1};
        FillRect(dc, &edge, top);
        edge = {rect.left, rect.top, rect.left + 1, rect.bottom - 1};
        FillRect(dc, &edge, top);
        edge = {rect.left, rect.bottom - 1, rect.right, rect.bottom};
        FillRect(dc, &edge, bottom);
        edge = {rect.right - 1, rect.top, rect.right, rect.bottom};
        FillRect(dc, &edge, bottom);
        DeleteObject(top);
        DeleteObject(bottom);
        InflateRect(&rect, -1, -1);
    }
}

}  // namespace

void TPanel::Create(TControl& parent, int id, TBounds design, const TPanelStyle& style, const std::wstring& caption) {
    style_ = style;
    // A control parent, so Tab walks into the panel's children.
    CreateOwnClass(parent, L"TPanel", CS_HREDRAW | CS_VREDRAW, WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN,
                   WS_EX_CONTROLPARENT, id, design, caption);
    SetColor(style.Color);
}

void TPanel::Paint(HDC dc) {
    RECT rect{};
    GetClientRect(handle_, &rect);
    FillRect(dc, &rect, BackgroundBrush());
    int width = Form()->Scale(style_.BevelWidth);
    DrawBevel(dc, rect, style_.Outer, width);
    DrawBevel(dc, rect, style_.Inner, width);

    std::wstring caption = Text();
    if (caption.empty()) return;
    HGDIOBJ oldFont = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(handle_, WM_GETFONT, 0, 0)));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, TextColor());
    DrawTextW(dc, caption.c_str(), -1, &rect, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(dc, oldFont);
}

LRESULT TPanel::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_ERASEBKGND:
            return 1;  // WM_PAINT fills the whole client area
        case WM_PAINT: {
            PAINTSTRUCT paint;
            HDC dc = BeginPaint(handle_, &paint);
            Paint(dc);
            EndPaint(handle_, &paint);
            return 0;
        }
        case WM_SETTEXT: {
            LRESULT result = TControl::WndProc(message, wParam, lParam);
            InvalidateRect(handle_, nullptr, TRUE);
            return result;
        }
    }
    return TControl::WndProc(message, wParam, lParam);
}
