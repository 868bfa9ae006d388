#pragma once
// The progress gauge: a horizontal bar filled in proportion, with the whole percentage and "%"
// centred on it. Our own control: it repaints itself at once when its maximum or its whole
// percentage changes, because the extraction runs on the GUI thread without pumping messages.
#include "ui/Control.h"

class TGauge : public TControl {
public:
    // A child gauge of parent, hidden or shown as designed.
    void Create(TControl& parent, int id, TBounds design, bool visible);

    int MinValue() const { return min_; }
    int MaxValue() const { return max_; }
    int Progress() const { return progress_; }
    // Progress times 100 over the range, cut down to a whole number; 0 for an empty range.
    int PercentDone() const;

    // Clamped into [MinValue, MaxValue].
    void SetProgress(int progress);
    // Throws SetupError for a maximum below the minimum; the gauge keeps its old maximum.
    void SetMaxValue(int maxValue);

    void SetForeColor(COLORREF color);  // the bar
    void SetBackColor(COLORREF color);

private:
    // (implementation to come)
    int min_ = 0;
    int max_ = 100;
    int progress_ = 0;
};
