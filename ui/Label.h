#pragma once
// A label: static text with its own alignment, font and background colour.
#include "ui/Control.h"

enum class TAlignment { Left, Center, Right };

class TLabel : public TControl {
public:
    // verticalCenter: the single line is centred in the control's height, as with a layout of
    // "centred vertically".
    void Create(TControl& parent, int id, TBounds design, TAlignment alignment, bool verticalCenter,
                const std::wstring& caption);
};
