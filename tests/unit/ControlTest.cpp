#include <gtest/gtest.h>

#include <memory>

#include "ui/Button.h"
#include "ui/Form.h"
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

}  // namespace
