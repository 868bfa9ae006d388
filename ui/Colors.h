#pragma once
// The system's colours against the design's fixed ones. Windows asks a program in high-contrast
// mode to draw in the system's colours only; and a fixed text colour that does not read on the
// background that the user's colour scheme gives it (blue on a black button face) is no help to
// anyone either.
#include <windows.h>

// True while Windows' high-contrast mode is on (SPI_GETHIGHCONTRAST).
bool HighContrast();

// The contrast ratio of two colours as WCAG 2.1 defines it: 1 (the same) to 21 (black on white).
double ContrastRatio(COLORREF a, COLORREF b);

// designed, unless high contrast is on or designed reads worse than 4.5:1 (WCAG 2.1's figure for
// text) on background: then the system colour systemText, which the system pairs with the
// background's own system colour.
// highContrast: HighContrast(), for a caller that asks once for several colours.
COLORREF ReadableText(COLORREF designed, COLORREF background, int systemText, bool highContrast = HighContrast());
