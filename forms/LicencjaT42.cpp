#include "forms/LicencjaT42.h"

TFormLicencja* FormLicencja = nullptr;

TFormLicencja::TFormLicencja(HWND owner) {
    CreateForm(L"TFormLicencja", 568, 466, TBorderStyle::ToolWindow, owner, nullptr);
    SetText(L"Umowa licencyjna");
}

bool ShowLicence() {
    return FormLicencja->ShowModal() == mrYes;
}
