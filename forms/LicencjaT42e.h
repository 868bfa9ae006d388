#pragma once
// The English licence agreement dialog.
#include "ui/Form.h"

class TFormLicencjaE : public TForm {
public:
    explicit TFormLicencjaE(HWND owner);
};

extern TFormLicencjaE* FormLicencjaE;

// Shows the English agreement modally; true only when the user accepted it.
bool ShowLicenceE();
