#pragma once
#include "ui/Control.h"

// A single-line edit field (EDIT), read-only as the forms use it.
class TEdit : public TControl {
public:
    TEdit() = default;
    ~TEdit() override;

    void Create(TControl& parent, int id, TBounds design, bool tabStop);
    // From now on a text wider than the field shows its end, where a path names its last folder;
    // the text itself stays whole.
    void ShowEnd();
    // A tooltip over the field shows the whole text while the field cannot. A window of its own:
    // made once the form is up.
    void AddTip();

protected:
    LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void ScrollToEnd();
    void UpdateTip();
    bool TextFits() const;

    bool showEnd_ = false;
    HWND tip_ = nullptr;
};
