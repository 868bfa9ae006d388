#include "ui/Fonts.h"

#include <cwchar>
#include <map>
#include <string>

namespace {

struct Fallback {
    const wchar_t* face;
    const wchar_t* nearest[5];
};

// Nearest first: the face's own successor or a face of the same style, then plain sans serifs
// that every system has.
const Fallback kFallbacks[] = {
    {L"Comic Sans MS", {L"Comic Neue", L"Comic Sans", L"DejaVu Sans", L"Tahoma", L"Arial"}},
    {L"MS Sans Serif", {L"Microsoft Sans Serif", L"Tahoma", L"Arial", L"DejaVu Sans", nullptr}},
    // A fixed pitch above all: the agreement texts are laid out in columns. Wine has no Courier
    // New, and its font mapper would hand out a proportional sans serif.
    {L"Courier New", {L"Liberation Mono", L"Cousine", L"DejaVu Sans Mono", L"Courier", L"Lucida Console"}},
};

const wchar_t kPolishLetters[] = L"\u0105\u0107\u0119\u0142\u0144\u00f3\u015b\u017a\u017c\u0104\u0118\u0141\u00d3";

bool Check(const wchar_t* face) {
    HDC screen = GetDC(nullptr);
    HFONT font = CreateFontW(-13, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                             CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, face);
    HGDIOBJ old = SelectObject(screen, font);
    wchar_t chosen[LF_FACESIZE] = L"";
    GetTextFaceW(screen, LF_FACESIZE, chosen);
    TEXTMETRICW metrics{};
    GetTextMetricsW(screen, &metrics);
    const int count = static_cast<int>(std::size(kPolishLetters)) - 1;
    WORD glyphs[std::size(kPolishLetters)] = {};
    bool letters = GetGlyphIndicesW(screen, kPolishLetters, count, glyphs, GGI_MARK_NONEXISTING_GLYPHS) ==
                   static_cast<DWORD>(count);
    for (int i = 0; letters && i < count; ++i) letters = glyphs[i] != 0xFFFF;
    SelectObject(screen, old);
    DeleteObject(font);
    ReleaseDC(nullptr, screen);
    bool scalable = (metrics.tmPitchAndFamily & (TMPF_TRUETYPE | TMPF_VECTOR)) != 0;
    return _wcsicmp(chosen, face) == 0 && scalable && letters;
}

}  // namespace

bool FaceServes(const wchar_t* face) {
    static std::map<std::wstring, bool> known;  // the GUI thread only
    auto found = known.find(face);
    if (found != known.end()) return found->second;
    return known[face] = Check(face);
}

const wchar_t* InstalledFace(const wchar_t* face) {
    if (FaceServes(face)) return face;
    for (const Fallback& fallback : kFallbacks) {
        if (wcscmp(fallback.face, face) != 0) continue;
        for (const wchar_t* nearest : fallback.nearest) {
            if (nearest && FaceServes(nearest)) return nearest;
        }
    }
    return face;
}
