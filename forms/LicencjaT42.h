#pragma once
// The Polish licence agreement dialog.
#include "forms/LicenceDialog.h"

class TFormLicencja : public TLicenceDialog {
public:
    explicit TFormLicencja(HWND owner);
};

extern TFormLicencja* FormLicencja;

// Shows the Polish agreement modally; true only when the user accepted it.
bool ShowLicence();
