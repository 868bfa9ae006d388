#pragma once
// A picture: a bitmap resource stretched to the control.
#include "ui/Control.h"

class TImage : public TControl {
public:
    TImage() = default;
    ~TImage() override;

    void Create(TControl& parent, int id, TBounds design);
    // Loads the picture from a bitmap resource of the program; false when there is none.
    bool LoadPicture(const wchar_t* resourceName);

    bool DrawItem(const DRAWITEMSTRUCT& item) override;

private:
    HBITMAP picture_ = nullptr;
};
