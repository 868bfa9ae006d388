#pragma once
// A top-level window built in code from its designed layout: a main window or a modal dialog.
#include <windows.h>

#include <functional>
#include <string>
#include <utility>

#include "ui/Control.h"

enum TModalResult { mrNone = 0, mrOK = 1, mrCancel = 2, mrYes = 6, mrNo = 7 };

enum class TBorderStyle {
    Single,      // fixed border, caption with the system menu and the close box only
    ToolWindow,  // fixed size, narrow caption with only a close box
};

class TForm : public TControl {
public:
    std::function<void()> OnShow;

    // The button that Enter presses while the focus is not on another button, and the one that
    // Esc presses; each only while it is visible and enabled.
    TClickable* DefaultButton = nullptr;
    TClickable* CancelButton = nullptr;

    int ModalResult = mrNone;
    // Sets the modal result and wakes the modal loop, also when a message sent from another
    // thread or process set it while the loop waited.
    void SetModalResult(int result);

    // Runs OnShow, then shows the window (the main window of the program).
    void Show();
    // Shows the window modally: every other window of the program is disabled until ModalResult
    // is set by a button or by the close box (mrCancel). Returns the modal result.
    int ShowModal();
    void Close();
    // True while ShowModal runs for this window.
    bool Modal() const { return modal_; }

    // While held, work runs that must not stop halfway (the installation): the window refuses the
    // end of the session, with reason for Windows to show beside it, and ignores a request to
    // close, as its disabled controls ignore the user; a close queued meanwhile is dropped at the
    // release. TFormHold holds for a scope. When the session ends all the same (the user chose to
    // shut down anyway, or the end is critical), onSessionEnd runs before the window answers
    // WM_ENDSESSION, after which Windows may end the program at any moment.
    void Hold(const std::wstring& reason, std::function<void()> onSessionEnd = {});
    void Release();
    bool Held() const { return held_; }
    // True once the session ended while the window was held.
    bool SessionEnded() const { return sessionEnded_; }

    // The scale of the designed layout: the system DPI over 96.
    int Scale(int designed) const { return MulDiv(designed, dpi_, 96); }
    int Dpi() const { return dpi_; }

    // The button that Enter presses now: DefaultButton while it is visible and enabled, else the
    // first visible and enabled button marked Default; null when there is none.
    TClickable* ActiveDefaultButton() const;

    // Sees each key pressed in the window before its control does; true when it used the key.
    std::function<bool(WPARAM key)> OnKeyPreview;

    // Handles Enter and Esc as a dialog does, and gives every key to OnKeyPreview; true when
    // the key was used.
    bool DialogKey(WPARAM key);

    // Keeps track of the control with the keyboard focus, which gets it back whenever the window
    // is activated again: after a modal window, or when the user comes back from another program.
    void ControlFocused(HWND control) { focused_ = control; }
    // control is about to be disabled or hidden: the focus, or the memory of it, moves on from
    // it to the next tab stop, as Tab would move it.
    void PassFocusFrom(HWND control);
    // control has just been shown or enabled: where the focus was left on no control (the last
    // one that could take it went away), a tab stop takes it.
    void ControlAvailable(HWND control);
    // The form a window belongs to, or null.
    static TForm* FormOf(HWND hwnd);

protected:
    // Registers className and creates the hidden window with the designed client size, centred
    // on the screen. owner: the window this one stays above, or null for the main window.
    void CreateForm(const wchar_t* className, int clientWidth, int clientHeight, TBorderStyle border, HWND owner,
                    HICON icon);
    LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void FocusFirstTabStop();
    void RestoreFocus();
    bool CanTakeFocus(HWND control) const;
    HWND focused_ = nullptr;
    HWND leaving_ = nullptr;  // a control that PassFocusFrom takes the focus from
    int dpi_ = 96;
    bool modal_ = false;
    bool held_ = false;
    bool sessionEnded_ = false;
    std::function<void()> onSessionEnd_;
};

class TFormHold {
public:
    TFormHold(TForm& form, const std::wstring& reason, std::function<void()> onSessionEnd = {}) : form_(form) {
        form_.Hold(reason, std::move(onSessionEnd));
    }
    TFormHold(const TFormHold&) = delete;
    TFormHold& operator=(const TFormHold&) = delete;
    ~TFormHold() { form_.Release(); }

private:
    TForm& form_;
};
