#include "ui/Form.h"

#include <utility>
#include <vector>

#include "ui/Application.h"

namespace {

int SystemDpi() {
    HDC screen = GetDC(nullptr);
    int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return dpi > 0 ? dpi : 96;
}

struct DisabledWindows {
    HWND keep;
    std::vector<HWND> windows;
};

struct DefaultSearch {
    TClickable* found;
};

BOOL CALLBACK FindDefault(HWND hwnd, LPARAM context) {
    auto* button = dynamic_cast<TClickable*>(TControl::FromHandle(hwnd));
    if (button && button->Default && button->Visible() && button->Enabled() && IsWindowVisible(hwnd)) {
        reinterpret_cast<DefaultSearch*>(context)->found = button;
        return FALSE;
    }
    return TRUE;
}

BOOL CALLBACK DisableOther(HWND hwnd, LPARAM context) {
    auto* disabled = reinterpret_cast<DisabledWindows*>(context);
    if (hwnd != disabled->keep && IsWindowVisible(hwnd) && IsWindowEnabled(hwnd)) {
        EnableWindow(hwnd, FALSE);
        disabled->windows.push_back(hwnd);
    }
    return TRUE;
}

DWORD WINAPI LoadCommonControls(LPVOID) {
    LoadLibraryW(L"comctl32.dll");  // version 6, through the manifest's activation context
    return 0;
}

// The common controls give every standard control its look, and loading them (some 10 ms, most
// of it their classes and cursors) would otherwise fall to the first control made. The first
// top-level window loads them on a thread of their own while it makes its own window; the
// library stays loaded to the end, and where no thread can start the first control loads it as
// before. Only once the window's class is registered: its icon and cursor have loaded the display
// driver by then, and its small icon is made from the resources. Under Wine a DLL's
// start-up on one thread while the other thread loads the display driver deadlocks (the loader
// lock against the driver's), and resource lookups wait for the loader anyway.
void StartLoadingCommonControls() {
    static bool started = false;
    if (started) return;
    started = true;
    HANDLE thread = CreateThread(nullptr, 0, &LoadCommonControls, nullptr, 0, nullptr);
    if (thread) CloseHandle(thread);
}

}  // namespace

void TForm::CreateForm(const wchar_t* className, int clientWidth, int clientHeight, TBorderStyle border, HWND owner,
                       HICON icon) {
    RegisterOwnClass(className, 0, icon);
    StartLoadingCommonControls();
    dpi_ = SystemDpi();
    form_ = this;

    DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
    DWORD exStyle = WS_EX_CONTROLPARENT | WS_EX_DLGMODALFRAME;
    if (border == TBorderStyle::ToolWindow) exStyle = WS_EX_CONTROLPARENT | WS_EX_TOOLWINDOW;
    if (!owner) exStyle |= WS_EX_APPWINDOW;

    RECT frame{0, 0, Scale(clientWidth), Scale(clientHeight)};
    AdjustWindowRectEx(&frame, style, FALSE, exStyle);
    int width = frame.right - frame.left;
    int height = frame.bottom - frame.top;
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    int left = work.left + ((work.right - work.left) - width) / 2;
    int top = work.top + ((work.bottom - work.top) - height) / 2;

    CreateWindowExW(exStyle, className, L"", style, left, top, width, height, owner, nullptr, GetModuleHandleW(nullptr),
                    static_cast<TControl*>(this));
    SetFont(TFontSpec{});
}

TForm* TForm::FormOf(HWND hwnd) {
    for (HWND window = hwnd; window; window = GetParent(window)) {
        if (TControl* control = FromHandle(window)) {
            if (TForm* form = control->Form()) return form;
        }
        if (!(GetWindowLongPtrW(window, GWL_STYLE) & WS_CHILD)) break;
    }
    return nullptr;
}

void TForm::Show() {
    Application.Guard([this] {
        if (OnShow) OnShow();
    });
    ShowWindow(handle_, SW_SHOW);
    SetForegroundWindow(handle_);
    FocusFirstTabStop();
}

int TForm::ShowModal() {
    ModalResult = mrNone;
    DisabledWindows disabled{handle_, {}};
    EnumThreadWindows(GetCurrentThreadId(), &DisableOther, reinterpret_cast<LPARAM>(&disabled));
    HWND previous = GetActiveWindow();

    modal_ = true;
    Show();
    Application.ModalLoop(*this);
    modal_ = false;

    for (HWND window : disabled.windows) EnableWindow(window, TRUE);
    // Activate the owner before hiding, so Windows does not hand the activation to another program.
    if (previous && IsWindow(previous)) SetActiveWindow(previous);
    ShowWindow(handle_, SW_HIDE);
    return ModalResult;
}

void TForm::SetModalResult(int result) {
    ModalResult = result;
    PostMessageW(handle_, WM_NULL, 0, 0);
}

void TForm::Close() { PostMessageW(handle_, WM_CLOSE, 0, 0); }

// Windows shows the reason in its list of programs that keep it from shutting down (Vista on).
void TForm::Hold(const std::wstring& reason, std::function<void()> onSessionEnd) {
    held_ = true;
    onSessionEnd_ = std::move(onSessionEnd);
    ShutdownBlockReasonCreate(handle_, reason.c_str());
}

void TForm::Release() {
    held_ = false;
    onSessionEnd_ = nullptr;
    ShutdownBlockReasonDestroy(handle_);
    MSG queued;
    while (PeekMessageW(&queued, handle_, WM_CLOSE, WM_CLOSE, PM_REMOVE)) {
    }
}

void TForm::FocusFirstTabStop() {
    if (HWND first = GetNextDlgTabItem(handle_, nullptr, FALSE)) ::SetFocus(first);
}

bool TForm::CanTakeFocus(HWND control) const {
    if (!control || !IsWindow(control) || !IsChild(handle_, control)) return false;
    if (leaving_ && (control == leaving_ || IsChild(leaving_, control))) return false;
    for (HWND window = control; window && window != handle_; window = GetParent(window)) {
        if (!IsWindowVisible(window) || !IsWindowEnabled(window)) return false;
    }
    return true;
}

// A window that only its caption shows as focused gives a keyboard user no place to start from,
// and a screen reader nothing but the caption: the focus goes back where it was, or else to the
// first tab stop, as in a dialog.
void TForm::RestoreFocus() {
    HWND target = focused_;
    if (!CanTakeFocus(target)) target = GetNextDlgTabItem(handle_, nullptr, FALSE);
    if (!CanTakeFocus(target)) target = handle_;
    if (GetFocus() != target) ::SetFocus(target);
}

void TForm::PassFocusFrom(HWND control) {
    auto inside = [control](HWND window) { return window && (window == control || IsChild(control, window)); };
    if (!inside(focused_)) return;
    HWND next = focused_;
    // Bounded: the walk through the tab stops comes round to its start, unless that start is
    // itself no tab stop.
    for (int step = 0; step < 256 && next && inside(next); ++step) {
        next = GetNextDlgTabItem(handle_, next, FALSE);
        if (next == focused_) next = nullptr;
    }
    if (inside(next)) next = nullptr;
    focused_ = next;
    if (!inside(GetFocus())) return;
    // Left on the window itself when no other control can take it; the control going away must
    // not get it back from the window's own focus handling meanwhile.
    leaving_ = control;
    ::SetFocus(next ? next : handle_);
    leaving_ = nullptr;
}

TClickable* TForm::ActiveDefaultButton() const {
    if (DefaultButton && DefaultButton->Visible() && DefaultButton->Enabled()) return DefaultButton;
    DefaultSearch search{nullptr};
    EnumChildWindows(handle_, &FindDefault, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

void TForm::ControlAvailable(HWND control) {
    if (CanTakeFocus(focused_) || !(GetWindowLongPtrW(control, GWL_STYLE) & WS_TABSTOP) || !CanTakeFocus(control)) {
        return;
    }
    focused_ = control;
    HWND focus = GetFocus();
    if (focus == handle_ || (IsChild(handle_, focus) && !CanTakeFocus(focus))) ::SetFocus(control);
}

bool TForm::DialogKey(WPARAM key) {
    if (key != VK_ESCAPE && key != VK_RETURN) return OnKeyPreview && OnKeyPreview(key);
    if (key == VK_ESCAPE) {
        if (CancelButton && CancelButton->Visible() && CancelButton->Enabled()) CancelButton->Press();
        return true;
    }
    if (key == VK_RETURN) {
        TControl* focused = FromHandle(GetFocus());
        auto* button = dynamic_cast<TClickable*>(focused);
        if (button && button->PushButton()) {
            button->Press();
        } else if (TClickable* target = ActiveDefaultButton()) {
            target->Press();
        }
        return true;
    }
    return false;
}

LRESULT TForm::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_QUERYENDSESSION:
            if (held_) return FALSE;
            break;
        case WM_ENDSESSION:
            if (held_ && wParam && !sessionEnded_) {
                sessionEnded_ = true;
                if (onSessionEnd_) onSessionEnd_();
            }
            return 0;
        case WM_CLOSE:
            if (held_) return 0;
            if (modal_) {
                if (ModalResult == mrNone) SetModalResult(mrCancel);
            } else {
                ShowWindow(handle_, SW_HIDE);
                Application.Terminate();
            }
            return 0;
        case WM_ACTIVATE:
            // Activated, not minimised: in place of the default, which focuses the window itself.
            if (LOWORD(wParam) != WA_INACTIVE && !HIWORD(wParam)) {
                RestoreFocus();
                return 0;
            }
            break;
        case WM_SETFOCUS:
            RestoreFocus();
            return 0;
    }
    return TControl::WndProc(message, wParam, lParam);
}
