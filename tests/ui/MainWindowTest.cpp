// The main window of the real _setup.exe as a user sees it: the texts of both languages (chosen
// by the system locale of the run, T42_LANG, and switched with the radio group), the states at
// start, the keys, and the ways to close it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Driver.h"
#include "MainWindowSupport.h"
#include "forms/ControlIds.h"

namespace {

using mainwindow::RunningSetup;
using mainwindow::Start;

struct Caption {
    int id;
    const wchar_t* text;
};

struct Language {
    const char* name;
    std::vector<std::wstring> welcome;
    std::vector<Caption> captions;  // Form2's controls, Form3's controls, and Form3 itself (0)
};

const Language kPolish{
    "Polish",
    {L"Witamy w programie instalacyjnym", L"oprogramowania serwisowego", L"central alarmowych  ",
     L"Vemar KP1, KP2, KP3", L"TEKON42.EXE", L"wersja 1.00.034"},
    {{IDC_RG1, L"Wersja językowa:"},
     {IDC_RG1_ITEM0, L"polska"},
     {IDC_RG1_ITEM1, L"angielska"},
     {IDC_GROUPBOX1, L"Folder docelowy:"},
     {IDC_BUTTON1, L"Przeglądaj..."},
     {IDC_BTNDALEJ, L"Dalej"},
     {IDC_BTNKONIEC, L"Anuluj"},
     {IDC_BTNOK, L"OK"},
     {IDC_LABEL1, L"TEKON42"},
     {0, L"Skróty"},
     {IDC_F3_GROUPBOX1, L"Utwórz skrót do programu:"},
     {IDC_F3_CHECKBOX1, L"na Pulpicie"},
     {IDC_F3_CHECKBOX2, L"w Menu Start"},
     {IDC_F3_BITBTN1, L"Tak"},
     {IDC_F3_BITBTN2, L"Nie"}},
};

const Language kEnglish{
    "English",
    {L" ", L"This will install service software", L"of security system control panels", L"Vemar KP1, KP2, KP3",
     L"TEKON42.EXE", L" ", L"version 1.00.034"},
    {{IDC_RG1, L"Language version:"},
     {IDC_RG1_ITEM0, L"Polish"},
     {IDC_RG1_ITEM1, L"English"},
     {IDC_GROUPBOX1, L"Target folder:"},
     {IDC_BUTTON1, L"Browse..."},
     {IDC_BTNDALEJ, L"Next"},
     {IDC_BTNKONIEC, L"Cancel"},
     {IDC_BTNOK, L"OK"},
     {IDC_LABEL1, L"TEKON42"},
     {0, L"Shorcut"},
     {IDC_F3_GROUPBOX1, L"Create shortcut:"},
     {IDC_F3_CHECKBOX1, L"Desktop"},
     {IDC_F3_CHECKBOX2, L"Start Menu"},
     {IDC_F3_BITBTN1, L"Yes"},
     {IDC_F3_BITBTN2, L"No"}},
};

const Language& OfLocale() { return driver::PolishLocale() ? kPolish : kEnglish; }

// Every text of the language, read back through WM_GETTEXT, and the checked item.
void ExpectTexts(const RunningSetup& setup, const Language& language) {
    SCOPED_TRACE(language.name);
    EXPECT_EQ(driver::Lines(setup[IDC_M1]), language.welcome);
    for (const Caption& caption : language.captions) {
        HWND window = caption.id == 0 ? setup.form3 : setup[caption.id];
        ASSERT_NE(window, nullptr) << caption.id;
        EXPECT_EQ(driver::Text(window), caption.text) << "control " << caption.id;
    }
    bool polish = &language == &kPolish;
    EXPECT_EQ(driver::Checked(setup[IDC_RG1_ITEM0]), polish);
    EXPECT_EQ(driver::Checked(setup[IDC_RG1_ITEM1]), !polish);
}

void Choose(const RunningSetup& setup, const Language& language) {
    driver::Click(setup[&language == &kPolish ? IDC_RG1_ITEM0 : IDC_RG1_ITEM1]);
    driver::Wait(*setup.process);
}

TEST(MainWindow, ShowsTheTextsOfTheSystemLocalesLanguage) {
    RunningSetup setup = Start("texts");
    ASSERT_NE(setup.form, nullptr);
    ASSERT_NE(setup.form3, nullptr);
    ExpectTexts(setup, OfLocale());
}

TEST(MainWindow, SwitchingTheLanguageLeavesExactlyTheLastLanguagesTexts) {
    RunningSetup setup = Start("switch");
    ASSERT_NE(setup.form, nullptr);
    const Language* sequence[] = {&kPolish, &kEnglish, &kPolish, &kEnglish, &kEnglish, &kPolish, &kEnglish};
    for (const Language* language : sequence) {
        Choose(setup, *language);
        ExpectTexts(setup, *language);
    }
}

TEST(MainWindow, ShortcutDialogFollowsTheLastLanguage) {
    RunningSetup setup = Start("form3texts");
    ASSERT_NE(setup.form3, nullptr);
    Choose(setup, kEnglish);
    Choose(setup, kPolish);
    EXPECT_EQ(driver::Text(setup.form3), L"Skróty");
    EXPECT_EQ(driver::Text(setup[IDC_F3_BITBTN1]), L"Tak");
    EXPECT_EQ(driver::Text(setup[IDC_F3_BITBTN2]), L"Nie");
    EXPECT_TRUE(driver::Checked(setup[IDC_F3_CHECKBOX1])) << "both boxes start checked";
    EXPECT_TRUE(driver::Checked(setup[IDC_F3_CHECKBOX2]));
    EXPECT_FALSE(driver::Visible(setup.form3));
}

TEST(MainWindow, StatesAtStart) {
    RunningSetup setup = Start("states");
    ASSERT_NE(setup.form, nullptr);
    for (int id : {IDC_BUTTON1, IDC_RG1, IDC_RG1_ITEM0, IDC_RG1_ITEM1, IDC_BTNDALEJ, IDC_BTNKONIEC}) {
        EXPECT_TRUE(driver::Enabled(setup[id])) << id;
        EXPECT_TRUE(driver::Visible(setup[id])) << id;
    }
    EXPECT_FALSE(driver::Visible(setup[IDC_BTNOK])) << "OK appears only after an installation";
    EXPECT_FALSE(driver::Visible(setup[IDC_G1])) << "the gauge appears only while installing";
    EXPECT_TRUE(driver::Visible(setup[IDC_M1]));
    EXPECT_EQ(driver::Focused(setup.form), setup[IDC_BUTTON1]) << "the focus starts on the first tab stop";

    LONG_PTR style = GetWindowLongPtrW(setup.form, GWL_STYLE);
    EXPECT_TRUE(style & WS_SYSMENU);
    EXPECT_FALSE(style & WS_THICKFRAME) << "fixed border";
    EXPECT_FALSE(style & WS_MINIMIZEBOX);
    EXPECT_FALSE(style & WS_MAXIMIZEBOX);
    EXPECT_TRUE(GetWindowLongPtrW(setup[IDC_EDIT1], GWL_STYLE) & ES_READONLY);
    EXPECT_TRUE(GetWindowLongPtrW(setup[IDC_M1], GWL_STYLE) & ES_READONLY);
    EXPECT_TRUE(GetWindowLongPtrW(setup[IDC_M1], GWL_STYLE) & ES_CENTER) << "every welcome line centred";
    EXPECT_TRUE(GetWindowLongPtrW(setup.form3, GWL_EXSTYLE) & WS_EX_TOOLWINDOW);
}

// The window is centred on the work area, as its designer placed it.
TEST(MainWindow, IsCentredOnTheScreen) {
    RunningSetup setup = Start("centred");
    ASSERT_NE(setup.form, nullptr);
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    RECT window{};
    GetWindowRect(setup.form, &window);
    EXPECT_NEAR(window.left - work.left, work.right - window.right, 1);
    EXPECT_NEAR(window.top - work.top, work.bottom - window.bottom, 1);
}

struct CloseCase {
    const char* how;
    void (*act)(const RunningSetup&);
};

TEST(MainWindow, EveryWayOfClosingEndsTheProgram) {
    const CloseCase cases[] = {
        {"Cancel button", [](const RunningSetup& s) { driver::Click(s[IDC_BTNKONIEC]); }},
        {"Esc", [](const RunningSetup& s) { driver::Key(s.form, VK_ESCAPE); }},
        {"close box", [](const RunningSetup& s) { driver::CloseBox(s.form); }},
        {"Alt+F4", [](const RunningSetup& s) { driver::AltKey(s.form, VK_F4); }},
        {"OK button, once shown",
         [](const RunningSetup& s) {
             ShowWindow(s[IDC_BTNKONIEC], SW_HIDE);
             ShowWindow(s[IDC_BTNOK], SW_SHOW);
             driver::Click(s[IDC_BTNOK]);
         }},
    };
    for (const CloseCase& c : cases) {
        SCOPED_TRACE(c.how);
        RunningSetup setup = Start("close");
        ASSERT_NE(setup.form, nullptr);
        c.act(setup);
        EXPECT_TRUE(setup.process->WaitExit(10000));
        EXPECT_EQ(setup.process->ExitCode(), 0u);
    }
}

// Esc presses the cancel button, and only while it can be pressed; a disabled button's click is
// never handled, even though Wine delivers it.
TEST(MainWindow, DisabledOrHiddenCancelButtonKeepsTheWindowOpen) {
    const CloseCase cases[] = {
        {"Esc, Cancel disabled",
         [](const RunningSetup& s) {
             EnableWindow(s[IDC_BTNKONIEC], FALSE);
             driver::Key(s.form, VK_ESCAPE);
         }},
        {"Esc, Cancel hidden",
         [](const RunningSetup& s) {
             ShowWindow(s[IDC_BTNKONIEC], SW_HIDE);
             driver::Key(s.form, VK_ESCAPE);
         }},
        {"click on the disabled Cancel",
         [](const RunningSetup& s) {
             EnableWindow(s[IDC_BTNKONIEC], FALSE);
             driver::Click(s[IDC_BTNKONIEC]);
         }},
    };
    for (const CloseCase& c : cases) {
        SCOPED_TRACE(c.how);
        RunningSetup setup = Start("noclose");
        ASSERT_NE(setup.form, nullptr);
        c.act(setup);
        // A close is posted: a second round trip lets it through, had the click posted one.
        ASSERT_TRUE(driver::Wait(*setup.process));
        ASSERT_TRUE(driver::Wait(*setup.process));
        EXPECT_TRUE(IsWindow(setup.form) && driver::Visible(setup.form));
        EXPECT_TRUE(setup.process->Running());
    }
}

TEST(MainWindow, DisabledLanguageItemIgnoresClicks) {
    RunningSetup setup = Start("disableditem");
    ASSERT_NE(setup.form, nullptr);
    const Language& other = &OfLocale() == &kPolish ? kEnglish : kPolish;
    HWND item = setup[&other == &kPolish ? IDC_RG1_ITEM0 : IDC_RG1_ITEM1];
    EnableWindow(item, FALSE);
    driver::Click(item);
    driver::Wait(*setup.process);
    ExpectTexts(setup, OfLocale());
}

// Enter with the focus on the language choice presses Next: the click moves the focus to Next
// (a button takes the focus when it is clicked), or Next opens the licence dialog.
TEST(MainWindow, EnterOnTheLanguageChoicePressesNext) {
    RunningSetup setup = Start("enter");
    ASSERT_NE(setup.form, nullptr);
    driver::Key(setup.form, VK_TAB);
    driver::Wait(*setup.process);
    HWND item = setup[driver::PolishLocale() ? IDC_RG1_ITEM0 : IDC_RG1_ITEM1];
    ASSERT_EQ(driver::Focused(setup.form), item) << "Tab from Browse goes to the checked language";
    driver::Key(setup.form, VK_RETURN);
    driver::Wait(*setup.process);
    bool licence = driver::WaitDialog(*setup.process, L"TFormLicencja", L"", 0) ||
                   driver::WaitDialog(*setup.process, L"TFormLicencjaE", L"", 0);
    EXPECT_TRUE(licence || driver::Focused(setup.form) == setup[IDC_BTNDALEJ]);
    EXPECT_TRUE(setup.process->Running());
}

}  // namespace
