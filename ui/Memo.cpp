#include "ui/Memo.h"

// ES_AUTOVSCROLL: without it the edit refuses text beyond the lines that fit in its height.
void TMemo::Create(TControl& parent, int id, TBounds design, bool centered, bool tabStop, bool verticalScrollBar) {
    DWORD style = WS_VISIBLE | ES_MULTILINE | ES_AUTOVSCROLL | ES_READONLY | (centered ? ES_CENTER : ES_LEFT) |
                  (tabStop ? WS_TABSTOP : 0) | (verticalScrollBar ? WS_VSCROLL : 0);
    CreateStandard(parent, L"EDIT", style, WS_EX_CLIENTEDGE, id, design, L"");
}

// The memo paints itself at once when its lines change, as the gauge does: the installation
// writes its progress line while the message loop waits for the extraction.
void TMemo::TLines::Clear() {
    memo_.SetText(L"");
    UpdateWindow(memo_.Handle());
}

void TMemo::TLines::Add(const std::wstring& line) {
    HWND edit = memo_.Handle();
    std::wstring text = line + L"\r\n";
    int end = GetWindowTextLengthW(edit);
    SendMessageW(edit, EM_SETSEL, end, end);
    SendMessageW(edit, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text.c_str()));
    UpdateWindow(edit);
}

void TMemo::TLines::Assign(const std::vector<std::wstring>& lines) {
    std::wstring text;
    for (const std::wstring& line : lines) text += line + L"\r\n";
    HWND edit = memo_.Handle();
    memo_.SetText(text);
    // The caret after the last line, scrolled into view, as adding the lines leaves it.
    int end = GetWindowTextLengthW(edit);
    SendMessageW(edit, EM_SETSEL, end, end);
    SendMessageW(edit, EM_SCROLLCARET, 0, 0);
    UpdateWindow(edit);
}

void TMemo::TLines::AddA(const std::string& line) { Add(Widen(line)); }

namespace {

// The lines of the text: split at CR LF, without the empty rest after the last line break. A
// long line that the edit wraps on screen is still one line.
std::vector<std::wstring> SplitLines(const std::wstring& text) {
    std::vector<std::wstring> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(L"\r\n", start);
        if (end == std::wstring::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

}  // namespace

int TMemo::TLines::Count() const { return static_cast<int>(SplitLines(memo_.Text()).size()); }

std::wstring TMemo::TLines::operator[](int index) const {
    std::vector<std::wstring> lines = SplitLines(memo_.Text());
    return index >= 0 && index < static_cast<int>(lines.size()) ? lines[static_cast<size_t>(index)] : L"";
}
