#include "ui/Fonts.h"

#include <cwchar>

namespace {

struct Fallback {
    const wchar_t* face;
    const wchar_t* nearest[5];
};

// Nearest first: a face of the same style, then a plain sans serif that every system has.
const Fallback kFallbacks[] = {
    {L"Comic Sans MS", {L"Comic Neue", L"Comic Sans", L"DejaVu Sans", L"Tahoma", L"Arial"}},
    {L"MS Sans Serif", {L"Microsoft Sans Serif", L"Tahoma", L"Arial", nullptr, nullptr}},
};

int CALLBACK FoundFace(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
    *reinterpret_cast<bool*>(found) = true;
    return 0;
}

}  // namespace

bool FaceInstalled(const wchar_t* face) {
    LOGFONTW query{};
    query.lfCharSet = DEFAULT_CHARSET;
    wcsncpy(query.lfFaceName, face, LF_FACESIZE - 1);
    bool found = false;
    HDC screen = GetDC(nullptr);
    EnumFontFamiliesExW(screen, &query, &FoundFace, reinterpret_cast<LPARAM>(&found), 0);
    ReleaseDC(nullptr, screen);
    return found;
}

const wchar_t* InstalledFace(const wchar_t* face) {
    if (FaceInstalled(face)) return face;
    for (const Fallback& fallback : kFallbacks) {
        if (wcscmp(fallback.face, face) != 0) continue;
        for (const wchar_t* nearest : fallback.nearest) {
            if (nearest && FaceInstalled(nearest)) return nearest;
        }
    }
    return face;
}
