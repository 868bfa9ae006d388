#pragma once
// A panel: a container with an outer and an inner bevel, a colour and a centred caption, which
// its child controls usually cover.
#include "ui/Control.h"

enum class TBevel { None, Lowered, Raised };

struct TPanelStyle {
    TBevel Outer = TBevel::Raised;
    TBevel Inner = TBevel::None;
    int BevelWidth = 1;
    COLORREF Color = CLR_INVALID;  // CLR_INVALID: the button face
};

class TPanel : public TControl {
public:
    void Create(TControl& parent, int id, TBounds design, const TPanelStyle& style, const std::wstring& caption);

protected:
    LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void Paint(HDC dc);
    TPanelStyle style_;
};
