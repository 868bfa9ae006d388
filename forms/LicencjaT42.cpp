#include "forms/LicencjaT42.h"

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

bool ShowLicence() { return FormLicencja->Accepted(); }
