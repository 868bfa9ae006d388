#include "ui/GroupBox.h"

#include "ui/Form.h"

void TGroupBox::Create(TControl& parent, int id, TBounds design, const std::wstring& caption) {
    // A control parent, so Tab walks into the controls inside the frame.
    CreateStandard(parent, L"BUTTON", WS_VISIBLE | BS_GROUPBOX | WS_CLIPSIBLINGS, WS_EX_CONTROLPARENT, id, design,
                   caption);
}

LRESULT TGroupBox::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_NCHITTEST:
            // A plain group box lets the mouse through to what lies beneath it; as a parent it
            // must take the mouse for its children.
            return HTCLIENT;
        case WM_ERASEBKGND: {
            RECT rect{};
            GetClientRect(handle_, &rect);
            FillRect(reinterpret_cast<HDC>(wParam), &rect, BackgroundBrush());
            return 1;
        }
        case WM_PRINTCLIENT:
            // A themed control inside the box (a push button, a radio button) asks this way for
            // what lies beneath it. The standard procedure would answer with the theme's own box,
            // frame and caption, not the one on the screen, and costs about a millisecond more
            // at the first paint under Wine.
            if (lParam & PRF_ERASEBKGND) SendMessageW(handle_, WM_ERASEBKGND, wParam, 0);
            Paint(reinterpret_cast<HDC>(wParam));
            return 0;
        case WM_PAINT: {
            PAINTSTRUCT paint;
            HDC dc = BeginPaint(handle_, &paint);
            Paint(dc);
            EndPaint(handle_, &paint);
            return 0;
        }
        case WM_SETTEXT:
        case WM_ENABLE:
        case WM_UPDATEUISTATE: {
            // The standard procedure paints the box at once for these, in its own way.
            LRESULT result = TControl::WndProc(message, wParam, lParam);
            InvalidateRect(handle_, nullptr, TRUE);
            return result;
        }
    }
    return TControl::WndProc(message, wParam, lParam);
}

// Drawn here rather than by the system: a visual style draws the caption in its own text colour
// whatever the user's colour scheme, black on a black button face. An etched frame, as the
// classic group box has, and the caption in the system's text colour on the frame's background.
void TGroupBox::Paint(HDC dc) {
    RECT client{};
    GetClientRect(handle_, &client);
    std::wstring caption = Text();
    HGDIOBJ oldFont = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(handle_, WM_GETFONT, 0, 0)));
    RECT text{0, 0, 0, 0};
    DrawTextW(dc, caption.empty() ? L" " : caption.c_str(), -1, &text, DT_CALCRECT | DT_SINGLELINE);
    const int top = (text.bottom - text.top) / 2;
    RECT shadow{client.left, top, client.right - 1, client.bottom - 1};
    FrameRect(dc, &shadow, GetSysColorBrush(COLOR_BTNSHADOW));
    RECT light{client.left + 1, top + 1, client.right, client.bottom};
    FrameRect(dc, &light, GetSysColorBrush(COLOR_BTNHIGHLIGHT));
    if (!caption.empty()) {
        const int left = Form() ? Form()->Scale(8) : 8;
        OffsetRect(&text, left, 0);
        RECT gap{text.left - 2, text.top, text.right + 2, text.bottom};
        FillRect(dc, &gap, BackgroundBrush());
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, IsWindowEnabled(handle_) ? TextColor() : GetSysColor(COLOR_GRAYTEXT));
        DrawTextW(dc, caption.c_str(), -1, &text, DT_SINGLELINE | DT_NOPREFIX);
    }
    SelectObject(dc, oldFont);
}
