#include "forms/Unit3.h"

TForm3* Form3 = nullptr;

TForm3::TForm3(HWND owner) {
    CreateForm(L"TForm3", 221, 88, TBorderStyle::ToolWindow, owner, nullptr);
    SetText(L"Skróty");
}
