#pragma once
// A read-only multi-line text (EDIT), written line by line.
#include <string>
#include <vector>

#include "ui/Control.h"

class TMemo : public TControl {
public:
    // centered: every line centred (ES_CENTER). verticalScrollBar: long texts scroll, and long
    // lines wrap at the right edge.
    void Create(TControl& parent, int id, TBounds design, bool centered, bool tabStop, bool verticalScrollBar = false);

    // The lines, as a list: each line added ends with CR LF, so the window text is the lines
    // joined and closed by line breaks. The memo shows each change at once.
    class TLines {
    public:
        explicit TLines(TMemo& memo) : memo_(memo) {}
        void Clear();
        void Add(const std::wstring& line);
        // Replaces every line with these: the memo lays its text out and paints it once, where
        // clearing it and adding line by line does so for each line.
        void Assign(const std::vector<std::wstring>& lines);
        // A line from the system (a path, a message), in the system code page.
        void AddA(const std::string& line);
        int Count() const;
        std::wstring operator[](int index) const;

    private:
        TMemo& memo_;
    };
    TLines Lines{*this};
};
