#include "ui/BitBtn.h"

#include "ui/Button.h"
#include "ui/Form.h"

namespace {

const int kSpacing = 4;  // between the picture and the caption, in pixels at 96 DPI

// A monochrome mask of the picture: white where the picture is transparent (its bottom-left
// pixel's colour), black where it draws.
HBITMAP CreateMask(HDC dc, HDC picture, int width, int height) {
    HBITMAP mask = CreateBitmap(width, height, 1, 1, nullptr);
    HDC maskDc = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(maskDc, mask);
    SetBkColor(picture, GetPixel(picture, 0, height - 1));
    BitBlt(maskDc, 0, 0, width, height, picture, 0, 0, SRCCOPY);
    SelectObject(maskDc, old);
    DeleteDC(maskDc);
    return mask;
}

// Paints brush wherever the mask is black, scaled to width x height at left, top.
void PaintThroughMask(HDC dc, HDC maskDc, int left, int top, int width, int height, int sourceWidth, int sourceHeight,
                      COLORREF color) {
    const DWORD kPaintWhereBlack = 0x00B8074A;  // PSDPxax: destination where the source is white
    HBRUSH brush = CreateSolidBrush(color);
    HGDIOBJ oldBrush = SelectObject(dc, brush);
    COLORREF oldText = SetTextColor(dc, RGB(0, 0, 0));
    COLORREF oldBack = SetBkColor(dc, RGB(255, 255, 255));
    StretchBlt(dc, left, top, width, height, maskDc, 0, 0, sourceWidth, sourceHeight, kPaintWhereBlack);
    SetTextColor(dc, oldText);
    SetBkColor(dc, oldBack);
    SelectObject(dc, oldBrush);
    DeleteObject(brush);
}

}  // namespace

const wchar_t* StandardGlyph(TBitBtnKind kind) {
    switch (kind) {
        case TBitBtnKind::OK:
            return L"BBOK";
        case TBitBtnKind::Cancel:
            return L"BBCANCEL";
        case TBitBtnKind::No:
            return L"BBNO";
        case TBitBtnKind::Custom:
            break;
    }
    return nullptr;
}

TBitBtn::~TBitBtn() {
    if (glyph_) DeleteObject(glyph_);
}

void TBitBtn::Create(TControl& parent, int id, TBounds design, TBitBtnKind kind, const std::wstring& caption,
                     const wchar_t* glyphResource, bool visible) {
    kind_ = kind;
    CreateStandard(parent, L"BUTTON", (visible ? WS_VISIBLE : 0) | WS_TABSTOP | BS_OWNERDRAW, 0, id, design, caption);
    const wchar_t* glyph = kind == TBitBtnKind::Custom ? glyphResource : StandardGlyph(kind);
    if (glyph) {
        glyph_ = static_cast<HBITMAP>(LoadImageW(GetModuleHandleW(nullptr), glyph, IMAGE_BITMAP, 0, 0, 0));
    }
    switch (kind) {
        case TBitBtnKind::OK:
            ModalResult = mrOK;
            Default = true;
            if (!Form()->DefaultButton) Form()->DefaultButton = this;
            break;
        case TBitBtnKind::Cancel:
            ModalResult = mrCancel;
            if (!Form()->CancelButton) Form()->CancelButton = this;
            break;
        case TBitBtnKind::No:
            ModalResult = mrNo;
            if (!Form()->CancelButton) Form()->CancelButton = this;
            break;
        case TBitBtnKind::Custom:
            break;
    }
}

LRESULT TBitBtn::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_SETFOCUS:
        case WM_KILLFOCUS: {
            LRESULT result = TClickable::WndProc(message, wParam, lParam);
            if (handle_) InvalidateRect(handle_, nullptr, FALSE);
            RepaintDefaultButton(*this);
            return result;
        }
        case WM_LBUTTONDBLCLK:
            // A double click is two clicks, as for a standard push button.
            return TClickable::WndProc(WM_LBUTTONDOWN, wParam, lParam);
    }
    return TClickable::WndProc(message, wParam, lParam);
}

// The default button's frame: on the focused button, and on the form's default button while
// the focus is on no other push button.
bool TBitBtn::ShowsAsDefault(const DRAWITEMSTRUCT& item) const {
    if (item.itemState & ODS_FOCUS) return true;
    if (!Form() || Form()->ActiveDefaultButton() != this) return false;
    auto* focused = dynamic_cast<TClickable*>(FromHandle(GetFocus()));
    return !(focused && focused->PushButton());
}

bool TBitBtn::DrawItem(const DRAWITEMSTRUCT& item) {
    HDC dc = item.hDC;
    RECT rect = item.rcItem;
    bool pushed = (item.itemState & ODS_SELECTED) != 0;
    bool enabled = !(item.itemState & ODS_DISABLED);

    FillRect(dc, &rect, GetSysColorBrush(COLOR_BTNFACE));
    if (ShowsAsDefault(item)) {
        FrameRect(dc, &rect, GetSysColorBrush(COLOR_WINDOWFRAME));
        InflateRect(&rect, -1, -1);
    }
    if (pushed) {
        FrameRect(dc, &rect, GetSysColorBrush(COLOR_BTNSHADOW));
    } else {
        DrawFrameControl(dc, &rect, DFC_BUTTON, DFCS_BUTTONPUSH);
    }

    // The picture and the caption side by side, centred together; a pushed button's content
    // moves down and right by a pixel.
    std::wstring caption = Text();
    HGDIOBJ oldFont = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(handle_, WM_GETFONT, 0, 0)));
    RECT textRect{0, 0, 0, 0};
    DrawTextW(dc, caption.c_str(), -1, &textRect, DT_CALCRECT | DT_SINGLELINE);
    int textWidth = textRect.right - textRect.left;
    int textHeight = textRect.bottom - textRect.top;
    BITMAP info{};
    if (glyph_) GetObjectW(glyph_, sizeof(info), &info);
    int glyphWidth = glyph_ ? Form()->Scale(info.bmWidth) : 0;
    int glyphHeight = glyph_ ? Form()->Scale(info.bmHeight) : 0;
    int spacing = glyph_ && !caption.empty() ? Form()->Scale(kSpacing) : 0;
    int offset = pushed ? 1 : 0;
    int width = item.rcItem.right - item.rcItem.left;
    int height = item.rcItem.bottom - item.rcItem.top;
    int left = (width - glyphWidth - spacing - textWidth + 1) / 2 + offset;
    if (glyph_) DrawGlyph(dc, left, (height - glyphHeight) / 2 + offset, enabled);

    RECT place{left + glyphWidth + spacing, (height - textHeight) / 2 + offset, 0, 0};
    place.right = place.left + textWidth;
    place.bottom = place.top + textHeight;
    SetBkMode(dc, TRANSPARENT);
    if (enabled) {
        SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
        DrawTextW(dc, caption.c_str(), -1, &place, DT_SINGLELINE);
    } else {
        // Engraved, as Windows draws disabled text.
        RECT light = place;
        OffsetRect(&light, 1, 1);
        SetTextColor(dc, GetSysColor(COLOR_BTNHIGHLIGHT));
        DrawTextW(dc, caption.c_str(), -1, &light, DT_SINGLELINE);
        SetTextColor(dc, GetSysColor(COLOR_BTNSHADOW));
        DrawTextW(dc, caption.c_str(), -1, &place, DT_SINGLELINE);
    }
    SelectObject(dc, oldFont);

    if ((item.itemState & ODS_FOCUS) && !(item.itemState & ODS_NOFOCUSRECT)) {
        RECT focus = item.rcItem;
        InflateRect(&focus, -4, -4);
        DrawFocusRect(dc, &focus);
    }
    return true;
}

// The picture scaled to the form's DPI, transparent where it has its bottom-left pixel's colour;
// a disabled button's picture is engraved in the shadow colours instead.
void TBitBtn::DrawGlyph(HDC dc, int left, int top, bool enabled) {
    BITMAP info{};
    GetObjectW(glyph_, sizeof(info), &info);
    int width = Form()->Scale(info.bmWidth);
    int height = Form()->Scale(info.bmHeight);
    HDC picture = CreateCompatibleDC(dc);
    HGDIOBJ oldPicture = SelectObject(picture, glyph_);
    if (enabled) {
        SetStretchBltMode(dc, COLORONCOLOR);
        GdiTransparentBlt(dc, left, top, width, height, picture, 0, 0, info.bmWidth, info.bmHeight,
                          GetPixel(picture, 0, info.bmHeight - 1));
    } else {
        HBITMAP mask = CreateMask(dc, picture, info.bmWidth, info.bmHeight);
        HDC maskDc = CreateCompatibleDC(dc);
        HGDIOBJ oldMask = SelectObject(maskDc, mask);
        PaintThroughMask(dc, maskDc, left + 1, top + 1, width, height, info.bmWidth, info.bmHeight,
                         GetSysColor(COLOR_BTNHIGHLIGHT));
        PaintThroughMask(dc, maskDc, left, top, width, height, info.bmWidth, info.bmHeight,
                         GetSysColor(COLOR_BTNSHADOW));
        SelectObject(maskDc, oldMask);
        DeleteDC(maskDc);
        DeleteObject(mask);
    }
    SelectObject(picture, oldPicture);
    DeleteDC(picture);
}
