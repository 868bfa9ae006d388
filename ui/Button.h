#pragma once
// Push button, check box and radio button: standard BUTTON controls.
#include "ui/Control.h"

class TButton : public TClickable {
public:
    void Create(TControl& parent, int id, TBounds design, const std::wstring& caption);

protected:
    LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

class TCheckBox : public TClickable {
public:
    void Create(TControl& parent, int id, TBounds design, const std::wstring& caption, bool checked);
    bool Checked() const;
    void SetChecked(bool checked);
    bool PushButton() const override { return false; }
};

class TRadioButton : public TClickable {
public:
    // firstOfGroup: starts a group of radio buttons, of which one at a time is checked.
    // automatic: a click checks it (and clears the others of the group) before OnClick runs;
    // otherwise only OnClick decides, so a click that is not handled changes nothing.
    void Create(TControl& parent, int id, TBounds design, const std::wstring& caption, bool firstOfGroup,
                bool automatic = true);
    bool Checked() const;
    void SetChecked(bool checked);
    bool PushButton() const override { return false; }
};

// A push button with the focus shows itself as the default one, and the form's default button
// shows it whenever the focus is not on a push button: repaint it when the focus moves.
void RepaintDefaultButton(TControl& focusChanged);
