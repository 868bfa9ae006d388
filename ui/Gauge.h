#pragma once
// The progress gauge: a horizontal bar filled in proportion, with the whole percentage and "%"
// centred on it. Our own control: it repaints itself at once when its maximum or its whole
// percentage changes, because the extraction runs on the GUI thread without pumping messages;
// for the same reason, as its progress advances the program answers the messages sent to it
// (TApplication::AnswerSentMessages).
//
// Its window text is the percentage it shows ("45%"), answered to WM_GETTEXT: assistive technology
// reads a window's text as its name, and is told of each change by a name-change event.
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

    // The designed colours; CLR_INVALID (the default): the system's active-caption colour for the
    // bar, its button face for the rest. In high contrast the system's highlight colours and
    // button face replace them, and the text takes the system's colour wherever the designed one
    // would not read.
    void SetForeColor(COLORREF color);  // the bar
    void SetBackColor(COLORREF color);
    COLORREF ForeColor() const;
    COLORREF BackColor() const;

    // Told the percentage shown each time the gauge has painted itself at once (not on
    // WM_PAINT): lets a caller see every step that reached the screen.
    std::function<void(int percent)> OnRepaint;

protected:
    LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    // The shown percentage changed: paints it at once and tells assistive technology.
    void PercentChanged();
    // Draws into the window now, through its own device context.
    void Repaint();
    void Paint(HDC dc);

    int min_ = 0;
    int max_ = 100;
    int progress_ = 0;
    COLORREF foreColor_ = CLR_INVALID;
    COLORREF backColor_ = CLR_INVALID;
    HFONT font_ = nullptr;  // owned by TControl, which hands it over with WM_SETFONT
};
