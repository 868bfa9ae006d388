#pragma once
// The shortcut dialog: offers links to the installed application on the desktop and in the
// Start menu.
#include "ui/Form.h"

class TForm3 : public TForm {
public:
    explicit TForm3(HWND owner);
};

extern TForm3* Form3;
