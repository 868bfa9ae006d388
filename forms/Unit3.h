#pragma once
// The shortcut dialog: offers links to the installed application on the desktop and in the
// Start menu.
#include "ui/BitBtn.h"
#include "ui/Button.h"
#include "ui/Form.h"
#include "ui/GroupBox.h"

class TForm3 : public TForm {
public:
    explicit TForm3(HWND owner);

    TBitBtn BitBtn1;  // Yes
    TGroupBox GroupBox1;
    TCheckBox CheckBox1;  // on the desktop
    TCheckBox CheckBox2;  // in the Start menu
    TBitBtn BitBtn2;      // No

private:
    void BitBtn1Click();
};

extern TForm3* Form3;
