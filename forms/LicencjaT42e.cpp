#include "forms/LicencjaT42e.h"

#include "ui/Application.h"

TFormLicencjaE* FormLicencjaE = nullptr;

namespace {

const TLicenceLayout kLayout{
    L"TFormLicencjaE",
    L"Licence agreement",
    476,
    468,
    426,
    289,
    388,
    L"&Next",
    L"C&ancel",
    {12, 12, 113, 17},
    {143, 12, 113, 17},
    L"I accept",
    L"I do not accept",
    "LICENCE_EN",
};

}  // namespace

TFormLicencjaE::TFormLicencjaE(HWND owner) : TLicenceDialog(kLayout, owner) {}

// The dialogs are made after the main window's first paint, while no input waits: a Next that
// comes first has them made now.
bool ShowLicenceE() {
    Application.FinishAfterFirstPaint();
    return FormLicencjaE->Accepted();
}
