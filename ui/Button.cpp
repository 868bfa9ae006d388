#include "ui/Button.h"

#include "ui/Form.h"

void RepaintDefaultButton(TControl& focusChanged) {
    TForm* form = focusChanged.Form();
    if (!form) return;
    for (TClickable* button : {form->DefaultButton, form->ActiveDefaultButton()}) {
        if (button && button != &focusChanged) InvalidateRect(button->Handle(), nullptr, FALSE);
    }
}

void TButton::Create(TControl& parent, int id, TBounds design, const std::wstring& caption) {
    CreateStandard(parent, L"BUTTON", WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, id, design, caption);
}

LRESULT TButton::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_SETFOCUS:
        case WM_KILLFOCUS: {
            // Enter presses a focused push button, so it wears the default button's frame.
            LRESULT result = TClickable::WndProc(message, wParam, lParam);
            if (handle_) {
                SendMessageW(handle_, BM_SETSTYLE, message == WM_SETFOCUS ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
            }
            RepaintDefaultButton(*this);
            return result;
        }
    }
    return TClickable::WndProc(message, wParam, lParam);
}

void TCheckBox::Create(TControl& parent, int id, TBounds design, const std::wstring& caption, bool checked) {
    CreateStandard(parent, L"BUTTON", WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 0, id, design, caption);
    SetChecked(checked);
}

bool TCheckBox::Checked() const { return SendMessageW(handle_, BM_GETCHECK, 0, 0) == BST_CHECKED; }

void TCheckBox::SetChecked(bool checked) {
    SendMessageW(handle_, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

void TRadioButton::Create(TControl& parent, int id, TBounds design, const std::wstring& caption, bool firstOfGroup,
                          bool automatic) {
    DWORD style = WS_VISIBLE | (automatic ? BS_AUTORADIOBUTTON : BS_RADIOBUTTON) | (firstOfGroup ? WS_GROUP : 0);
    CreateStandard(parent, L"BUTTON", style, 0, id, design, caption);
}

bool TRadioButton::Checked() const { return SendMessageW(handle_, BM_GETCHECK, 0, 0) == BST_CHECKED; }

void TRadioButton::SetChecked(bool checked) {
    SendMessageW(handle_, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}
