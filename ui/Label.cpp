#include "ui/Label.h"

void TLabel::Create(TControl& parent, int id, TBounds design, TAlignment alignment, bool verticalCenter,
                    const std::wstring& caption) {
    DWORD style = WS_VISIBLE | SS_NOPREFIX;
    if (alignment == TAlignment::Center) style |= SS_CENTER;
    if (alignment == TAlignment::Right) style |= SS_RIGHT;
    if (verticalCenter) style |= SS_CENTERIMAGE;
    CreateStandard(parent, L"STATIC", style, 0, id, design, caption);
}
