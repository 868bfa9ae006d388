#pragma once
// The designed fonts are those of a classic Windows desktop; where one is missing (Comic Sans MS
// and MS Sans Serif on some systems and under Wine), the nearest face that the system has.
#include <windows.h>

// face when the system has it, else the first installed face of its fallbacks, else face (the
// font mapper then picks one).
const wchar_t* InstalledFace(const wchar_t* face);
bool FaceInstalled(const wchar_t* face);
