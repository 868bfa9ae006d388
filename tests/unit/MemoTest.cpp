#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/Form.h"
#include "ui/Memo.h"

namespace {

// A visible memo of the welcome text's size and font, as the main window holds M1.
class MemoForm : public TForm {
public:
    MemoForm() {
        CreateForm(L"T42MemoTestForm", 300, 140, TBorderStyle::Single, nullptr, nullptr);
        Memo.Create(*this, 100, TBounds{1, 1, 289, 129}, true, false);
        Memo.SetFont(TFontSpec{L"MS Sans Serif", 13, true, false, RGB(0, 0, 255)});
        ShowWindow(handle_, SW_SHOWNA);
        UpdateWindow(handle_);
    }
    TMemo Memo;
};

std::vector<std::wstring> LinesOf(TMemo& memo) {
    std::vector<std::wstring> lines;
    for (int i = 0; i < memo.Lines.Count(); ++i) lines.push_back(memo.Lines[i]);
    return lines;
}

int FirstVisibleLine(TMemo& memo) {
    return static_cast<int>(SendMessageW(memo.Handle(), EM_GETFIRSTVISIBLELINE, 0, 0));
}

const std::vector<std::vector<std::wstring>> kTexts = {
    {},
    {L""},
    {L"one line"},
    {L" ", L" ", L" ", L" ", L"Installation finished successfully"},
    {L" ", L"This will install service software", L"of security system control panels", L"Vemar KP1, KP2, KP3",
     L"TEKON42.EXE", L" ", L"version 1.00.034"},
    {L"1", L"2", L"3", L"4", L"5", L"6", L"7", L"8", L"9", L"10", L"11", L"12", L"13", L"14"},
};

TEST(Memo, AssignReplacesEveryLineWithTheGivenOnes) {
    MemoForm form;
    for (const std::vector<std::wstring>& lines : kTexts) {
        form.Memo.Lines.Assign({L"earlier", L"text"});
        form.Memo.Lines.Assign(lines);
        std::wstring joined;
        for (const std::wstring& line : lines) joined += line + L"\r\n";
        EXPECT_EQ(form.Memo.Text(), joined) << lines.size() << " lines: each ends with a line break";
        EXPECT_EQ(LinesOf(form.Memo), lines) << lines.size() << " lines";
    }
}

TEST(Memo, AnAssignedTextShowsAsTheSameLinesAddedOneByOne) {
    MemoForm added;
    MemoForm assigned;
    for (const std::vector<std::wstring>& lines : kTexts) {
        added.Memo.Lines.Assign({L"earlier"});
        added.Memo.Lines.Clear();
        for (const std::wstring& line : lines) added.Memo.Lines.Add(line);
        assigned.Memo.Lines.Assign({L"earlier"});
        assigned.Memo.Lines.Assign(lines);
        EXPECT_EQ(assigned.Memo.Text(), added.Memo.Text()) << lines.size() << " lines";
        EXPECT_EQ(FirstVisibleLine(assigned.Memo), FirstVisibleLine(added.Memo))
            << lines.size() << " lines: the memo scrolls to its last line as when they are added";
    }
    EXPECT_GT(FirstVisibleLine(assigned.Memo), 0) << "the longest text does not fit: it scrolls";
}

TEST(Memo, AddingAfterAssignAppends) {
    MemoForm form;
    form.Memo.Lines.Assign({L"first", L"second"});
    form.Memo.Lines.Add(L"third");
    EXPECT_EQ(LinesOf(form.Memo), (std::vector<std::wstring>{L"first", L"second", L"third"}));
}

}  // namespace
