#pragma once
// The designed fonts are those of a classic Windows desktop. A face serves only when the system
// has it as a scalable font with every letter of our texts: MS Sans Serif is a bitmap font with
// one code page's letters (no Polish letters under a Western code page, no bold at 144 DPI),
// and Comic Sans MS and Courier New are missing under Wine. Otherwise the nearest face that does
// serve is used.
#include <windows.h>

// face when it serves, else the first of its fallbacks that serves, else face (the font mapper
// then picks one).
const wchar_t* InstalledFace(const wchar_t* face);
// The system has face as a scalable font with the Polish letters.
bool FaceServes(const wchar_t* face);
