#pragma once
// The Polish licence agreement dialog.
#include "ui/Form.h"

class TFormLicencja : public TForm {
public:
    explicit TFormLicencja(HWND owner);
};

extern TFormLicencja* FormLicencja;

// Shows the Polish agreement modally; true only when the user accepted it.
bool ShowLicence();
