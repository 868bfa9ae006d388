#pragma once
// A captioned frame (BUTTON with BS_GROUPBOX) that is also the parent of the controls in it.
#include "ui/Control.h"

class TGroupBox : public TControl {
public:
    void Create(TControl& parent, int id, TBounds design, const std::wstring& caption);

protected:
    LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void Paint(HDC dc);
};
