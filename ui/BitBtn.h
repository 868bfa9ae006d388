#pragma once
// A push button with a picture beside its caption (owner-drawn BUTTON). The kinds OK, Cancel and
// No bring their standard picture, caption, modal result and default or cancel role.
#include "ui/Control.h"

enum class TBitBtnKind { Custom, OK, Cancel, No };

class TBitBtn : public TClickable {
public:
    TBitBtn() = default;
    ~TBitBtn() override;

    // A Custom button takes its glyph from a bitmap resource (glyphResource, may be null); the
    // others take their kind's. An OK button is a default button (and the form's DefaultButton
    // when it has none yet); Cancel and No become the form's CancelButton when it has none. A
    // button made hidden is never drawn until it is shown.
    void Create(TControl& parent, int id, TBounds design, TBitBtnKind kind, const std::wstring& caption,
                const wchar_t* glyphResource = nullptr, bool visible = true);
    TBitBtnKind Kind() const { return kind_; }

    bool DrawItem(const DRAWITEMSTRUCT& item) override;

protected:
    LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void DrawGlyph(HDC dc, int left, int top, bool enabled);
    bool ShowsAsDefault(const DRAWITEMSTRUCT& item) const;
    TBitBtnKind kind_ = TBitBtnKind::Custom;
    HBITMAP glyph_ = nullptr;
};

// The resource names of the kinds' standard pictures (16-colour bitmaps whose bottom-left pixel
// gives the transparent colour).
const wchar_t* StandardGlyph(TBitBtnKind kind);
