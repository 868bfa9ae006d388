#include "forms/LicencjaT42.h"

#include "ui/Application.h"

TFormLicencja* FormLicencja = nullptr;

namespace {

const TLicenceLayout kLayout{
    L"TFormLicencja",
    L"Umowa licencyjna",
    568,
    466,
    424,
    381,
    480,
    L"&Dalej",
    L"Anuluj",
    {9, 13, 113, 17},
    {142, 13, 113, 17},
    L"akceptuję umowę",
    L"nie akceptuję",
    "LICENCE_PL",
};

}  // namespace

TFormLicencja::TFormLicencja(HWND owner) : TLicenceDialog(kLayout, owner) {}

// The dialogs are made after the main window's first paint, while no input waits: a Next that
// comes first has them made now.
bool ShowLicence() {
    Application.FinishAfterFirstPaint();
    return FormLicencja->Accepted();
}
