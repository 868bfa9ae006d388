#pragma once
#include "ui/Control.h"

// A single-line edit field (EDIT), read-only as the forms use it.
class TEdit : public TControl {
public:
    void Create(TControl& parent, int id, TBounds design, bool tabStop);
};
