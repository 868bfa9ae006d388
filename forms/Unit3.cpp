#include "forms/Unit3.h"

#include "forms/ControlIds.h"

TForm3* Form3 = nullptr;

// The designed layout at 96 DPI, in creation (and so tab) order. The texts are the Polish ones
// until the main window's language switch writes them.
TForm3::TForm3(HWND owner) {
    CreateForm(L"TForm3", 221, 88, TBorderStyle::ToolWindow, owner, nullptr);
    SetText(L"Skróty");

    BitBtn1.Create(*this, IDC_F3_BITBTN1, {21, 57, 75, 25}, TBitBtnKind::OK, L"Tak");
    BitBtn1.OnClick = [this] { BitBtn1Click(); };
    GroupBox1.Create(*this, IDC_F3_GROUPBOX1, {0, 2, 220, 46}, L"Utwórz skrót do programu:");
    CheckBox1.Create(GroupBox1, IDC_F3_CHECKBOX1, {17, 19, 97, 17}, L"na Pulpicie", true);
    CheckBox2.Create(GroupBox1, IDC_F3_CHECKBOX2, {112, 20, 97, 17}, L"w Menu Start", true);
    BitBtn2.Create(*this, IDC_F3_BITBTN2, {120, 58, 75, 25}, TBitBtnKind::No, L"&Nie");
}
