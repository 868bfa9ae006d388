#include "ui/GroupBox.h"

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
    }
    return TControl::WndProc(message, wParam, lParam);
}
