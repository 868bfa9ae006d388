#pragma once
// A visible top-level window holding one gauge, as the main window holds G1.
#include <stdexcept>
#include <string>

#include "ui/Form.h"
#include "ui/Gauge.h"

class GaugeForm : public TForm {
public:
    explicit GaugeForm(bool visible = true) {
        CreateForm(L"T42GaugeTestForm", 300, 40, TBorderStyle::Single, nullptr, nullptr);
        Gauge.Create(*this, 100, TBounds{1, 10, 289, 14}, true);
        if (!Gauge.Handle()) throw std::runtime_error("no gauge window: " + std::to_string(GetLastError()));
        if (visible) {
            ShowWindow(handle_, SW_SHOWNA);
            UpdateWindow(handle_);
        }
    }
    TGauge Gauge;
};
