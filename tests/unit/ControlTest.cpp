#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "ui/Button.h"
#include "ui/Form.h"
#include "ui/GroupBox.h"
#include "ui/Label.h"
#include "ui/Panel.h"

namespace {

// A form with a control of a standard class (subclassed) and one of the layer's own class, the
// two ways the layer makes a window of its own.
class ObjectsForm : public TForm {
public:
    ObjectsForm() {
        CreateForm(L"T42ControlTestForm", 200, 100, TBorderStyle::Single, nullptr, nullptr);
        Panel.Create(*this, 100, TBounds{0, 0, 200, 60}, TPanelStyle{}, L"");
        Button = std::make_unique<TButton>();
        Button->Create(Panel, 101, TBounds{10, 10, 75, 25}, L"Button");
    }
    TPanel Panel;
    std::unique_ptr<TButton> Button;
};

TEST(Control, FromHandleFindsTheObjectOfEachWindowOfTheLayerAndNoOther) {
    ObjectsForm form;
    struct Case {
        const char* what;
        HWND window;
        TControl* object;
    };
    HWND foreign = CreateWindowExW(0, L"STATIC", L"not ours", WS_CHILD, 0, 70, 50, 20, form.Handle(), nullptr,
                                   GetModuleHandleW(nullptr), nullptr);
    const Case cases[] = {
        {"the form", form.Handle(), &form},
        {"a control of the layer's own class", form.Panel.Handle(), &form.Panel},
        {"a subclassed standard control", form.Button->Handle(), form.Button.get()},
        {"a window the layer did not make", foreign, nullptr},
        {"no window", nullptr, nullptr},
    };
    for (const Case& c : cases) EXPECT_EQ(TControl::FromHandle(c.window), c.object) << c.what;
    DestroyWindow(foreign);
}

// A window's handle may be given to a new window once it is gone; the object must not be found
// through it then, whichever side went first.
TEST(Control, AnObjectIsNoLongerFoundOnceItsWindowOrItselfIsGone) {
    ObjectsForm form;
    HWND button = form.Button->Handle();
    form.Button.reset();
    EXPECT_FALSE(IsWindow(button)) << "the object's destruction destroys its window";
    EXPECT_EQ(TControl::FromHandle(button), nullptr) << "the object destroyed";

    HWND panel = form.Panel.Handle();
    DestroyWindow(panel);  // as Windows destroys the children of a window destroyed
    EXPECT_EQ(TControl::FromHandle(panel), nullptr) << "the window destroyed under the object";
    EXPECT_EQ(form.Panel.Handle(), nullptr);
}

// A window class of the test's own that counts the WM_NCPAINT messages that reach it, made into
// a control of the layer as the layer makes its standard controls (subclassed).
int nonClientPaints = 0;

LRESULT CALLBACK CountingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCPAINT) ++nonClientPaints;
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

const wchar_t kCountingClass[] = L"T42NonClientPaintCounter";

class CountingControl : public TControl {
public:
    void Create(TControl& parent, DWORD style, DWORD exStyle) {
        WNDCLASSW cls{};
        cls.lpfnWndProc = &CountingProc;
        cls.hInstance = GetModuleHandleW(nullptr);
        cls.lpszClassName = kCountingClass;
        RegisterClassW(&cls);  // fails harmlessly when registered before
        CreateStandard(parent, kCountingClass, WS_VISIBLE | style, exStyle, 100, TBounds{10, 10, 80, 50}, L"");
    }
};

class EmptyForm : public TForm {
public:
    EmptyForm() { CreateForm(L"T42ControlTestEmptyForm", 200, 100, TBorderStyle::Single, nullptr, nullptr); }
};

// The default non-client painting runs only where there is something to draw outside the client
// area: a window without one never sees it, a border, an edge or a scroll bar does.
TEST(Control, PaintsTheNonClientAreaOnlyWhereThereIsOne) {
    struct Case {
        const char* what;
        DWORD style, exStyle;
        int expected;
    };
    const Case cases[] = {
        {"no border", 0, 0, 0},
        {"a border", WS_BORDER, 0, 1},
        {"a client edge, as the memo and the target field have", 0, WS_EX_CLIENTEDGE, 1},
        {"a static edge", 0, WS_EX_STATICEDGE, 1},
        {"a vertical scroll bar", WS_VSCROLL, 0, 1},
        {"a horizontal scroll bar", WS_HSCROLL, 0, 1},
    };
    EmptyForm form;
    for (const Case& c : cases) {
        CountingControl control;
        control.Create(form, c.style, c.exStyle);
        ASSERT_NE(control.Handle(), nullptr) << c.what;
        nonClientPaints = 0;
        SendMessageW(control.Handle(), WM_NCPAINT, 1, 0);
        EXPECT_EQ(nonClientPaints, c.expected) << c.what;
    }
}

// What a window shows, read through its own device context.
std::vector<COLORREF> Pixels(HDC dc, const RECT& area) {
    std::vector<COLORREF> pixels;
    for (int y = area.top; y < area.bottom; ++y) {
        for (int x = area.left; x < area.right; ++x) pixels.push_back(GetPixel(dc, x, y));
    }
    return pixels;
}

class GroupBoxForm : public TForm {
public:
    GroupBoxForm() {
        CreateForm(L"T42ControlTestGroupBoxForm", 300, 60, TBorderStyle::Single, nullptr, nullptr);
        Box.Create(*this, 100, TBounds{1, 3, 287, 44}, L"Folder docelowy:");
        ShowWindow(handle_, SW_SHOWNA);
        UpdateWindow(handle_);
    }
    TGroupBox Box;
};

// A themed control inside the box asks for what lies beneath it with WM_PRINTCLIENT: it must get
// the box as the screen shows it, background, frame and caption, not the standard box's look.
TEST(GroupBox, PrintsItselfAsItShowsOnTheScreen) {
    GroupBoxForm form;
    HWND box = form.Box.Handle();
    RECT client{};
    GetClientRect(box, &client);
    HDC screen = GetDC(box);
    std::vector<COLORREF> shown = Pixels(screen, client);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, client.right, client.bottom);
    HGDIOBJ old = SelectObject(memory, bitmap);
    ReleaseDC(box, screen);
    const COLORREF kUnpainted = RGB(255, 0, 255);
    HBRUSH unpainted = CreateSolidBrush(kUnpainted);
    FillRect(memory, &client, unpainted);
    DeleteObject(unpainted);

    SendMessageW(box, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(memory), PRF_CLIENT | PRF_ERASEBKGND);
    std::vector<COLORREF> printed = Pixels(memory, client);
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);

    ASSERT_EQ(printed.size(), shown.size());
    size_t differing = 0;
    for (size_t i = 0; i < shown.size(); ++i) differing += printed[i] != shown[i];
    EXPECT_EQ(differing, 0u) << "of " << shown.size() << " pixels";
}

class LabelForm : public TForm {
public:
    explicit LabelForm(bool visible) {
        CreateForm(L"T42ControlTestLabelForm", 200, 60, TBorderStyle::Single, nullptr, nullptr);
        Label.Create(*this, 100, TBounds{0, 0, 200, 60}, TAlignment::Center, true, L"TEKON42");
        if (visible) Show();
    }
    void Show() {
        ShowWindow(handle_, SW_SHOWNA);
        UpdateWindow(handle_);
    }
    TLabel Label;
};

std::vector<COLORREF> Shown(HWND window) {
    RECT client{};
    GetClientRect(window, &client);
    HDC dc = GetDC(window);
    std::vector<COLORREF> pixels = Pixels(dc, client);
    ReleaseDC(window, dc);
    return pixels;
}

// A font set on a control that shows repaints it at once, with no message handled in between; one
// set while its window is hidden shows the same once the window is shown.
TEST(Control, AFontShowsAtOnceOnAVisibleControlAndAtTheShowOnAHiddenOne) {
    const TFontSpec kLarge{L"MS Sans Serif", 27, true, false, RGB(0, 0, 255)};
    LabelForm visible(true);
    std::vector<COLORREF> before = Shown(visible.Label.Handle());
    visible.Label.SetFont(kLarge);
    std::vector<COLORREF> after = Shown(visible.Label.Handle());
    EXPECT_NE(after, before) << "the visible label was not repainted with its new font";

    LabelForm hidden(false);
    hidden.Label.SetFont(kLarge);
    hidden.Show();
    EXPECT_EQ(Shown(hidden.Label.Handle()), after) << "the font set while hidden";
}

}  // namespace
