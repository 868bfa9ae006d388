#include "forms/LicencjaT42e.h"

TFormLicencjaE* FormLicencjaE = nullptr;

TFormLicencjaE::TFormLicencjaE(HWND owner) {
    CreateForm(L"TFormLicencjaE", 476, 468, TBorderStyle::ToolWindow, owner, nullptr);
    SetText(L"Licence agreement");
}

bool ShowLicenceE() {
    return FormLicencjaE->ShowModal() == mrYes;
}
