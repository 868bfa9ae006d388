#pragma once
// The base of every window of the UI layer: forms, our own controls and wrappers over standard
// Win32 controls. A control is created from its designed geometry at 96 DPI; the form scales it
// to the system DPI. Messages that Windows sends to a parent about its child (WM_COMMAND,
// WM_DRAWITEM, WM_CTLCOLOR*) are handed to the child's object, so each control keeps its
// behaviour in its own class.
#include <windows.h>

#include <functional>
#include <optional>
#include <string>
#include <type_traits>

class TForm;

// Single-byte text (the system code page by default: paths, the manifest's lines) as UTF-16.
std::wstring Widen(const std::string& text, UINT codePage = CP_ACP);
// text in the system code page, where that holds every character of it exactly; nothing where it
// does not. Windows would otherwise map a character it lacks to a look-alike ("ł" to "l") or to
// "?", and a folder name would then name another folder, or none.
std::optional<std::string> NarrowExact(const std::wstring& text);

// A rectangle as designed, in pixels at 96 DPI, within the parent's client area.
struct TBounds {
    int Left, Top, Width, Height;
};

// A font as designed: face, character height in pixels at 96 DPI, style and colour.
struct TFontSpec {
    const wchar_t* Face = L"MS Sans Serif";
    int Height = 11;
    bool Bold = false;
    bool Italic = false;
    COLORREF Color = CLR_INVALID;  // CLR_INVALID: the window-text colour
    BYTE CharSet = DEFAULT_CHARSET;
};

class TControl {
public:
    TControl() = default;
    TControl(const TControl&) = delete;
    TControl& operator=(const TControl&) = delete;
    virtual ~TControl();

    HWND Handle() const { return handle_; }
    int Id() const { return id_; }
    TForm* Form() const { return form_; }
    const TBounds& Design() const { return design_; }

    // The program's own texts: UTF-16, so they read right under any system code page.
    void SetText(const std::wstring& text);
    std::wstring Text() const;
    // Paths and other strings from the system, in the system code page; the text reads back only
    // where the code page holds it exactly (see NarrowExact).
    void SetTextA(const std::string& text);
    std::optional<std::string> TextA() const;

    bool Enabled() const;
    // Virtual: a container whose items are separate windows enables them with itself.
    virtual void SetEnabled(bool enabled);
    bool Visible() const;
    void SetVisible(bool visible);
    void SetFocus();
    void SetTabStop(bool tabStop);

    // Font and colours; the font is scaled to the form's DPI.
    void SetFont(const TFontSpec& designed);
    const TFontSpec& Font() const { return font_; }
    void SetColor(COLORREF color);  // background; CLR_INVALID: the parent's default
    // The colours the control's text is drawn in now: the designed ones, or the system's where
    // those would not read (see TextColor in Control.cpp).
    COLORREF TextColor() const;
    COLORREF BackColor() const;

    // The object behind a window of this layer, or null.
    static TControl* FromHandle(HWND handle);

    // Called by the parent's window procedure for notifications about this control.
    virtual void Command(WORD code);
    virtual bool DrawItem(const DRAWITEMSTRUCT& item);
    virtual HBRUSH CtlColor(HDC dc);

protected:
    // Creates a window of a standard class (BUTTON, EDIT, STATIC, ...) as a child of parent and
    // subclasses it, so this object sees its messages.
    void CreateStandard(TControl& parent, const wchar_t* className, DWORD style, DWORD exStyle, int id, TBounds design,
                        const std::wstring& text);
    // Creates a window of a class of this layer (registered with classStyle on first use) as a
    // child of parent.
    void CreateOwnClass(TControl& parent, const wchar_t* className, UINT classStyle, DWORD style, DWORD exStyle, int id,
                        TBounds design, const std::wstring& text);
    // Registers a class of this layer whose procedure dispatches to WndProc.
    static void RegisterOwnClass(const wchar_t* className, UINT classStyle, HICON icon);

    // Every message of the window; the default reflects parent notifications to the child's
    // object, then passes the message on.
    virtual LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT DefaultProc(UINT message, WPARAM wParam, LPARAM lParam);

    void Attach(HWND handle, TForm* form, int id, TBounds design);
    // A border, a frame or a scroll bar: something drawn outside the client area.
    bool HasNonClientArea() const;
    HBRUSH BackgroundBrush();

    HWND handle_ = nullptr;
    TForm* form_ = nullptr;

private:
    static LRESULT CALLBACK OwnClassProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK SubclassProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT Dispatch(TControl* control, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

    int id_ = 0;
    TBounds design_{};
    WNDPROC original_ = nullptr;  // the standard class's procedure, for subclassed controls
    HFONT fontHandle_ = nullptr;
    TFontSpec font_{};
    COLORREF color_ = CLR_INVALID;
    HBRUSH brush_ = nullptr;
};

// A control that the user clicks: fires OnClick on BN_CLICKED, but never while it or a window
// above it is hidden, nor while it, a window above it or its window's owner is disabled (Wine delivers BM_CLICK to
// disabled buttons, and no system checks the windows above), so nothing acts behind a modal window. A button with a
// modal result sets it on its form before OnClick runs.
class TClickable : public TControl {
public:
    std::function<void()> OnClick;
    int ModalResult = 0;
    // A default button: Enter presses it when the form's DefaultButton cannot be pressed (hidden
    // or disabled) and the focus is not on another push button.
    bool Default = false;

    // Presses the button as a user would: nothing happens while it is hidden or disabled.
    void Click();
    // Presses it as the dialog manager does for Enter and Esc: the focus stays where it is.
    void Press();
    void Command(WORD code) override;
    // Enter presses a focused push button; check boxes and radio buttons say no.
    virtual bool PushButton() const { return true; }
    // True while a click may act: see the class comment.
    bool TakesInput() const;
};

static_assert(!std::is_copy_constructible_v<TControl>);
