// The Yes button of the shortcut dialog: creates the chosen shortcuts to the installed program.
// An error of the desktop link ends the handler before the Start-menu link; the error box shows
// it and the dialog still closes with OK, which the button set before this handler ran.
#include "forms/Unit2.h"
#include "forms/Unit3.h"
#include "tools/Shortcut.h"
#include "tools/TargetPath.h"

void TForm3::BitBtn1Click() {
    if (CheckBox1.Checked()) {
        CreateShortcut(FileInFolder(Form2->Target, "Tekon42.exe"), " ", Form2->Target, "Vemar", true);
    }
    if (CheckBox2.Checked()) {
        CreateShortcut(FileInFolder(Form2->Target, "Tekon42.exe"), " ", Form2->Target, "Vemar", false);
    }
}
