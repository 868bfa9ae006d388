#pragma once
#include <windows.h>

// Asks "Wybrany folder nie istnieje. Utworzyć go?" in a box titled "Potwierdź" with the buttons
// "&Tak" and "&Nie"; true for "&Tak". Esc and the close box answer "&Nie".
bool ConfirmCreateFolder(HWND owner);
