#pragma once
// The English licence agreement dialog.
#include "forms/LicenceDialog.h"

class TFormLicencjaE : public TLicenceDialog {
public:
    explicit TFormLicencjaE(HWND owner);
};

extern TFormLicencjaE* FormLicencjaE;

// Shows the English agreement modally; true only when the user accepted it.
bool ShowLicenceE();
