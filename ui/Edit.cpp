#include "ui/Edit.h"

void TEdit::Create(TControl& parent, int id, TBounds design, bool tabStop) {
    DWORD style = WS_VISIBLE | ES_AUTOHSCROLL | ES_READONLY | (tabStop ? WS_TABSTOP : 0);
    CreateStandard(parent, L"EDIT", style, WS_EX_CLIENTEDGE, id, design, L"");
}
