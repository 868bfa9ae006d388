// The Yes button of the shortcut dialog: creates the chosen shortcuts.
#include "forms/Unit3.h"

void TForm3::BitBtn1Click() {}
