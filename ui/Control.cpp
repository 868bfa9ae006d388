#include "ui/Control.h"

#include <map>
#include <utility>
#include <vector>

#include "ui/Application.h"
#include "ui/Colors.h"
#include "ui/Fonts.h"
#include "ui/Form.h"

namespace {

// The object behind each window of this layer, found on every message the window gets. A window
// property would do the same, but each GetPropW is a round trip to Wine's server (about 19 µs
// against a fraction of one for memory of our own), and the start-up alone asks some 140 times.
// Only the GUI thread creates and looks up windows. Never destroyed: a control that outlives
// main (a static one) still finds it.
std::map<HWND, TControl*>& Objects() {
    static auto* objects = new std::map<HWND, TControl*>;
    return *objects;
}

HINSTANCE Instance() { return GetModuleHandleW(nullptr); }

}  // namespace

std::wstring Widen(const std::string& text, UINT codePage) {
    int length = MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
    return wide;
}

std::optional<std::string> NarrowExact(const std::wstring& text) {
    if (text.empty()) return std::string();
    const int wideLength = static_cast<int>(text.size());
    BOOL usedDefault = FALSE;
    int length =
        WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.data(), wideLength, nullptr, 0, nullptr, &usedDefault);
    if (length <= 0 || usedDefault) return std::nullopt;
    std::string narrow(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.data(), wideLength, narrow.data(), length, nullptr,
                        &usedDefault);
    // Converted back it must give the same text, as Microsoft advises for names that are checked:
    // the flag and the default character alone do not cover every code page.
    if (usedDefault || Widen(narrow) != text) return std::nullopt;
    return narrow;
}

TControl::~TControl() {
    if (handle_) {
        Objects().erase(handle_);
        if (original_) SetWindowLongPtrW(handle_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(original_));
        DestroyWindow(handle_);
    }
    if (fontHandle_) DeleteObject(fontHandle_);
    if (brush_) DeleteObject(brush_);
}

TControl* TControl::FromHandle(HWND handle) {
    if (!handle) return nullptr;
    auto found = Objects().find(handle);
    return found == Objects().end() ? nullptr : found->second;
}

void TControl::Attach(HWND handle, TForm* form, int id, TBounds design) {
    handle_ = handle;
    form_ = form;
    id_ = id;
    design_ = design;
    Objects()[handle_] = this;
}

void TControl::CreateStandard(TControl& parent, const wchar_t* className, DWORD style, DWORD exStyle, int id,
                              TBounds design, const std::wstring& text) {
    TForm* form = parent.Form();
    HWND hwnd =
        CreateWindowExW(exStyle, className, text.c_str(), style | WS_CHILD, form->Scale(design.Left),
                        form->Scale(design.Top), form->Scale(design.Width), form->Scale(design.Height), parent.Handle(),
                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), Instance(), nullptr);
    Attach(hwnd, form, id, design);
    original_ = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&TControl::SubclassProc)));
    SetFont(parent.Font());
}

void TControl::RegisterOwnClass(const wchar_t* className, UINT classStyle, HICON icon) {
    WNDCLASSEXW existing{};
    existing.cbSize = sizeof(existing);
    if (GetClassInfoExW(Instance(), className, &existing)) return;
    WNDCLASSEXW cls{};
    cls.cbSize = sizeof(cls);
    cls.style = classStyle;
    cls.lpfnWndProc = &TControl::OwnClassProc;
    cls.hInstance = Instance();
    cls.hIcon = icon;
    cls.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512) /* IDC_ARROW */);
    cls.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    cls.lpszClassName = className;
    RegisterClassExW(&cls);
}

void TControl::CreateOwnClass(TControl& parent, const wchar_t* className, UINT classStyle, DWORD style, DWORD exStyle,
                              int id, TBounds design, const std::wstring& text) {
    RegisterOwnClass(className, classStyle, nullptr);
    TForm* form = parent.Form();
    form_ = form;
    id_ = id;
    design_ = design;
    CreateWindowExW(exStyle, className, text.c_str(), style | WS_CHILD, form->Scale(design.Left),
                    form->Scale(design.Top), form->Scale(design.Width), form->Scale(design.Height), parent.Handle(),
                    reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), Instance(), this);
    SetFont(parent.Font());
}

LRESULT CALLBACK TControl::OwnClassProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        auto* control = static_cast<TControl*>(create->lpCreateParams);
        control->Attach(hwnd, control->form_, control->id_, control->design_);
    }
    return Dispatch(FromHandle(hwnd), hwnd, message, wParam, lParam);
}

LRESULT CALLBACK TControl::SubclassProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return Dispatch(FromHandle(hwnd), hwnd, message, wParam, lParam);
}

// The one place where a message enters the layer's code: an error raised while handling it is
// shown in the error box and the message gets its default handling.
LRESULT TControl::Dispatch(TControl* control, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!control) return DefWindowProcW(hwnd, message, wParam, lParam);
    LRESULT result = 0;
    bool handled = false;
    Application.Guard([&] {
        result = control->WndProc(message, wParam, lParam);
        handled = true;
    });
    return handled ? result : control->DefaultProc(message, wParam, lParam);
}

LRESULT TControl::DefaultProc(UINT message, WPARAM wParam, LPARAM lParam) {
    return original_ ? CallWindowProcW(original_, handle_, message, wParam, lParam)
                     : DefWindowProcW(handle_, message, wParam, lParam);
}

LRESULT TControl::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_COMMAND:
            if (TControl* child = FromHandle(reinterpret_cast<HWND>(lParam))) {
                child->Command(HIWORD(wParam));
                return 0;
            }
            break;
        case WM_DRAWITEM: {
            auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
            TControl* child = FromHandle(item->hwndItem);
            if (child && child->DrawItem(*item)) return TRUE;
            break;
        }
        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORBTN:
            if (TControl* child = FromHandle(reinterpret_cast<HWND>(lParam))) {
                if (HBRUSH brush = child->CtlColor(reinterpret_cast<HDC>(wParam))) {
                    return reinterpret_cast<LRESULT>(brush);
                }
            }
            break;
        case WM_SETFOCUS:
            if (form_ && form_ != this) form_->ControlFocused(handle_);
            break;
        case WM_NCPAINT:
            // A window without a border or scroll bars has nothing to draw outside its client
            // area; the default handling of the message costs all the same, about 0.4 ms for
            // each of the main window's borderless controls at the first paint under Wine.
            if (!HasNonClientArea()) return 0;
            break;
        case WM_NCDESTROY: {
            LRESULT result = DefaultProc(message, wParam, lParam);
            Objects().erase(handle_);
            handle_ = nullptr;
            return result;
        }
    }
    return DefaultProc(message, wParam, lParam);
}

bool TControl::HasNonClientArea() const {
    if (GetWindowLongPtrW(handle_, GWL_STYLE) & (WS_VSCROLL | WS_HSCROLL)) return true;
    RECT window{}, client{};
    GetWindowRect(handle_, &window);
    GetClientRect(handle_, &client);
    return window.right - window.left != client.right || window.bottom - window.top != client.bottom;
}

void TControl::Command(WORD) {}

bool TControl::DrawItem(const DRAWITEMSTRUCT&) { return false; }

// Without a colour of its own a control takes the system's, as Windows gives them to every
// control: the window-text colour on the button face for static and read-only texts.
HBRUSH TControl::CtlColor(HDC dc) {
    SetTextColor(dc, TextColor());
    SetBkColor(dc, BackColor());
    return BackgroundBrush();
}

COLORREF TControl::BackColor() const { return color_ == CLR_INVALID ? GetSysColor(COLOR_BTNFACE) : color_; }

// A fixed text colour on the system's background gives way to the system's text colour where it
// would not read (high contrast, a dark scheme); on a fixed background, such as the logo's
// yellow, the pair is artwork and stays.
COLORREF TControl::TextColor() const {
    if (color_ != CLR_INVALID && font_.Color != CLR_INVALID) return font_.Color;
    return ReadableText(font_.Color, BackColor(), COLOR_WINDOWTEXT);
}

HBRUSH TControl::BackgroundBrush() {
    if (color_ == CLR_INVALID) return GetSysColorBrush(COLOR_BTNFACE);
    if (!brush_) brush_ = CreateSolidBrush(color_);
    return brush_;
}

void TControl::SetText(const std::wstring& text) { SetWindowTextW(handle_, text.c_str()); }

std::wstring TControl::Text() const {
    int length = GetWindowTextLengthW(handle_);
    std::vector<wchar_t> buffer(static_cast<size_t>(length) + 1);
    int copied = GetWindowTextW(handle_, buffer.data(), length + 1);
    return std::wstring(buffer.data(), static_cast<size_t>(copied));
}

void TControl::SetTextA(const std::string& text) { SetWindowTextA(handle_, text.c_str()); }

// Read wide and converted here: GetWindowTextA would convert with Windows' best-fit mapping.
std::optional<std::string> TControl::TextA() const { return NarrowExact(Text()); }

bool TControl::Enabled() const { return IsWindowEnabled(handle_) != FALSE; }

void TControl::SetEnabled(bool enabled) {
    if (!enabled && form_ && form_ != this) form_->PassFocusFrom(handle_);
    EnableWindow(handle_, enabled);
    if (enabled && form_ && form_ != this) form_->ControlAvailable(handle_);
}

bool TControl::Visible() const { return (GetWindowLongPtrW(handle_, GWL_STYLE) & WS_VISIBLE) != 0; }

void TControl::SetVisible(bool visible) {
    if (!visible && form_ && form_ != this) form_->PassFocusFrom(handle_);
    ShowWindow(handle_, visible ? SW_SHOWNA : SW_HIDE);
    if (visible && form_ && form_ != this) form_->ControlAvailable(handle_);
}

void TControl::SetFocus() { ::SetFocus(handle_); }

// Only a change is written: each write of the style sends the window two notifications.
void TControl::SetTabStop(bool tabStop) {
    LONG_PTR style = GetWindowLongPtrW(handle_, GWL_STYLE);
    LONG_PTR flag = WS_TABSTOP;
    if (((style & flag) != 0) == tabStop) return;
    SetWindowLongPtrW(handle_, GWL_STYLE, tabStop ? (style | flag) : (style & ~flag));
}

void TControl::SetFont(const TFontSpec& designed) {
    font_ = designed;
    int dpi = form_ ? form_->Dpi() : 96;
    HFONT replaced = std::exchange(
        fontHandle_,
        CreateFontW(-MulDiv(designed.Height, dpi, 96), 0, 0, 0, designed.Bold ? FW_BOLD : FW_NORMAL, designed.Italic,
                    FALSE, FALSE, designed.CharSet, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                    DEFAULT_PITCH | FF_DONTCARE, InstalledFace(designed.Face)));
    // Repainted at once only where it shows: a control made before its window is shown (all of
    // the main window's) is painted whole at the show, and the repaints asked for before it cost
    // the start-up about a millisecond under Wine.
    SendMessageW(handle_, WM_SETFONT, reinterpret_cast<WPARAM>(fontHandle_), IsWindowVisible(handle_));
    // Deleted only once the window holds the new font: a window with a device context of its own
    // (the gauge) keeps its font selected there, and Windows refuses to delete a font that is
    // selected into a device context, so it would stay allocated to the end.
    if (replaced) DeleteObject(replaced);
}

void TControl::SetColor(COLORREF color) {
    color_ = color;
    if (brush_) DeleteObject(std::exchange(brush_, nullptr));
    InvalidateRect(handle_, nullptr, TRUE);
}

void TClickable::Click() {
    if (Visible() && Enabled()) SendMessageW(handle_, BM_CLICK, 0, 0);
}

// BM_CLICK would press the button as the mouse does, and the mouse takes the focus along.
void TClickable::Press() {
    if (Visible() && Enabled()) Command(BN_CLICKED);
}

// A window's own enabled state says nothing of its parents, and a modal window disables only
// top-level windows; a click message can still reach a button of a disabled window: queued
// while the program was busy, posted by another program, or sent by an accessibility tool's
// "invoke". So a control acts only while it and every window above it are enabled, and its
// top-level window has no disabled owner, unless it is itself the modal window that disabled it;
// never while the program only answers sent messages in the middle of long work; and never while
// it or a window above it is hidden: the shortcut dialog waits hidden from the start, and a click
// posted to its Yes would make links before anything is installed.
bool TClickable::TakesInput() const {
    if (!Application.TakesClicks() || !IsWindowVisible(handle_)) return false;
    HWND window = handle_;
    for (; window && (GetWindowLongPtrW(window, GWL_STYLE) & WS_CHILD); window = GetParent(window)) {
        if (!IsWindowEnabled(window)) return false;
    }
    if (!window || !IsWindowEnabled(window)) return false;
    TForm* form = TForm::FormOf(window);
    if (form && form->Modal()) return true;
    for (HWND owner = GetWindow(window, GW_OWNER); owner; owner = GetWindow(owner, GW_OWNER)) {
        if (!IsWindowEnabled(owner)) return false;
    }
    return true;
}

void TClickable::Command(WORD code) {
    if (code != BN_CLICKED || !TakesInput()) return;
    if (ModalResult != mrNone && Form()) Form()->SetModalResult(ModalResult);
    if (OnClick) OnClick();
}
