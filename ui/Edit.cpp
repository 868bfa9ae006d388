#include "ui/Edit.h"

#include <commctrl.h>

#include <string>

#include "ui/Form.h"

TEdit::~TEdit() {
    if (tip_) DestroyWindow(tip_);
}

void TEdit::Create(TControl& parent, int id, TBounds design, bool tabStop) {
    DWORD style = WS_VISIBLE | ES_AUTOHSCROLL | ES_READONLY | (tabStop ? WS_TABSTOP : 0);
    CreateStandard(parent, L"EDIT", style, WS_EX_CLIENTEDGE, id, design, L"");
}

void TEdit::ShowEnd() {
    showEnd_ = true;
    ScrollToEnd();
}

// The common controls are looked up at run time rather than imported: an imported DLL is loaded
// before the program's first line has limited where DLLs are found, and it would then load the
// DLLs it needs itself (uxtheme.dll) from beside the setup first. The manifest's activation
// context gives the name the system's version 6; the windows' controls have loaded it already.
void TEdit::AddTip() {
    HMODULE controls = LoadLibraryW(L"comctl32.dll");
    using InitControls = BOOL(WINAPI*)(const INITCOMMONCONTROLSEX*);
    auto init =
        controls
            ? reinterpret_cast<InitControls>(reinterpret_cast<void*>(GetProcAddress(controls, "InitCommonControlsEx")))
            : nullptr;
    INITCOMMONCONTROLSEX classes{sizeof(classes), ICC_BAR_CLASSES};  // the tooltip's class
    if (!init || !init(&classes)) return;
    // Owned by the field's window, so it stays above it; shown also while that is not active.
    tip_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP,
                           CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, Form()->Handle(), nullptr,
                           GetModuleHandleW(nullptr), nullptr);
    if (tip_) {
        TTTOOLINFOW tool{};
        tool.cbSize = TTTOOLINFOW_V2_SIZE;  // what every version of the common controls takes
        tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
        tool.hwnd = GetParent(handle_);
        tool.uId = reinterpret_cast<UINT_PTR>(handle_);
        tool.lpszText = const_cast<wchar_t*>(L"");
        SendMessageW(tip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
        // A path is one word: without a width the tip would be as wide as the path, off the screen.
        SendMessageW(tip_, TTM_SETMAXTIPWIDTH, 0, GetSystemMetrics(SM_CXSCREEN) / 2);
    }
    UpdateTip();
}

LRESULT TEdit::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_SETTEXT:
        case WM_SETFONT:
        case WM_SIZE: {
            LRESULT result = TControl::WndProc(message, wParam, lParam);
            if (showEnd_) ScrollToEnd();
            if (message != WM_SIZE) UpdateTip();
            return result;
        }
    }
    return TControl::WndProc(message, wParam, lParam);
}

// The caret at the end, and the field scrolled so it shows: setting the text puts it at the start.
void TEdit::ScrollToEnd() {
    LRESULT length = DefaultProc(WM_GETTEXTLENGTH, 0, 0);
    DefaultProc(EM_SETSEL, static_cast<WPARAM>(length), length);
    DefaultProc(EM_SCROLLCARET, 0, 0);
}

// The tip shows the whole text where the field cannot; an empty tip is never shown.
void TEdit::UpdateTip() {
    if (!tip_) return;
    std::wstring text = TextFits() ? std::wstring() : Text();
    TTTOOLINFOW tool{};
    tool.cbSize = TTTOOLINFOW_V2_SIZE;
    tool.hwnd = GetParent(handle_);
    tool.uId = reinterpret_cast<UINT_PTR>(handle_);
    tool.lpszText = text.data();
    SendMessageW(tip_, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
}

bool TEdit::TextFits() const {
    std::wstring text = Text();
    RECT format{};
    SendMessageW(handle_, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&format));
    HDC dc = GetDC(handle_);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(handle_, WM_GETFONT, 0, 0)));
    SIZE extent{};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent);
    SelectObject(dc, old);
    ReleaseDC(handle_, dc);
    return extent.cx <= format.right - format.left;
}
