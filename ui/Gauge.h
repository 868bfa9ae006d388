#pragma once
// The progress gauge: a horizontal bar filled in proportion, with the whole percentage and "%"
// centred on it. Our own control: it repaints itself at once when its maximum or its whole
// percentage changes, because the extraction runs on the GUI thread without pumping messages;
// for the same reason, as its progress advances the program answers the messages sent to it
// (TApplication::AnswerSentMessages).
#include "ui/Control.h"

#include <functional>

class TGauge : public TControl {
public:
    // A child gauge of parent, hidden or shown as designed: button-face background, the
    // active-caption colour for the bar, no border, "MS Sans Serif" 8 pt bold white.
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
    COLORREF ForeColor() const { return foreColor_; }
    COLORREF BackColor() const { return backColor_; }

    // Told the percentage shown each time the gauge has painted itself at once (not on
    // WM_PAINT): lets a caller see every step that reached the screen.
    std::function<void(int percent)> OnRepaint;

protected:
    LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    // Draws into the window now, through its own device context.
    void Repaint();
    void Paint(HDC dc);

    int min_ = 0;
    int max_ = 100;
    int progress_ = 0;
    COLORREF foreColor_ = GetSysColor(COLOR_ACTIVECAPTION);
    COLORREF backColor_ = GetSysColor(COLOR_BTNFACE);
    HFONT font_ = nullptr;  // owned by TControl, which hands it over with WM_SETFONT
};
