#include "ui/Image.h"

TImage::~TImage() {
    if (picture_) DeleteObject(picture_);
}

void TImage::Create(TControl& parent, int id, TBounds design) {
    // Owner-drawn STATIC: SS_BITMAP would size the control to the picture instead.
    CreateStandard(parent, L"STATIC", WS_VISIBLE | SS_OWNERDRAW, 0, id, design, L"");
}

bool TImage::LoadPicture(const wchar_t* resourceName) {
    if (picture_) DeleteObject(picture_);
    picture_ = static_cast<HBITMAP>(
        LoadImageW(GetModuleHandleW(nullptr), resourceName, IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
    InvalidateRect(handle_, nullptr, TRUE);
    return picture_ != nullptr;
}

bool TImage::DrawItem(const DRAWITEMSTRUCT& item) {
    RECT rect = item.rcItem;
    if (!picture_) {
        FillRect(item.hDC, &rect, GetSysColorBrush(COLOR_BTNFACE));
        return true;
    }
    BITMAP info{};
    GetObjectW(picture_, sizeof(info), &info);
    HDC source = CreateCompatibleDC(item.hDC);
    HGDIOBJ old = SelectObject(source, picture_);
    SetStretchBltMode(item.hDC, HALFTONE);
    SetBrushOrgEx(item.hDC, 0, 0, nullptr);
    StretchBlt(item.hDC, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, source, 0, 0,
               info.bmWidth, info.bmHeight, SRCCOPY);
    SelectObject(source, old);
    DeleteDC(source);
    return true;
}
