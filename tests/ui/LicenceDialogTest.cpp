// The licence agreement dialogs of the real _setup.exe, opened by Next on the main window in the
// language chosen there: layout, texts, the agreement, and every way to accept or leave them.
// The target is on a drive that does not exist, so an accepted agreement ends in the folder
// error box instead of an installation: the box is the sign that the dialog said yes.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Driver.h"
#include "forms/ControlIds.h"

namespace {

using driver::Process;
using driver::TempDir;

const int kDialog = 0;  // the dialog itself as a parent

struct Placement {
    int id;
    int parent;
    int left, top, width, height;  // in the parent's client area, at 96 DPI
};

struct Caption {
    int id;
    const wchar_t* text;
};

struct LicenceLanguage {
    const char* name;
    int item;  // the main window's language choice
    const wchar_t* className;
    const wchar_t* caption;
    int clientWidth, clientHeight;
    std::vector<Placement> layout;
    std::vector<Caption> captions;
    const char* agreementFile;  // below the source folder
    size_t lines;
    UINT nextKey;  // the accelerator of Next
};

const LicenceLanguage kPolish{
    "Polish",
    IDC_RG1_ITEM0,
    L"TFormLicencja",
    L"Umowa licencyjna",
    568,
    466,
    {{IDC_LIC_MEMO1, kDialog, 0, 0, 568, 424},
     {IDC_LIC_PANEL1, kDialog, 0, 424, 568, 42},
     {IDC_LIC_BITBTN1, IDC_LIC_PANEL1, 381, 9, 75, 25},
     {IDC_LIC_BITBTN2, IDC_LIC_PANEL1, 480, 9, 75, 25},
     {IDC_LIC_GROUPBOX1, IDC_LIC_PANEL1, 4, 1, 265, 35},
     {IDC_LIC_RADIOBUTTON1, IDC_LIC_GROUPBOX1, 9, 13, 113, 17},
     {IDC_LIC_RADIOBUTTON2, IDC_LIC_GROUPBOX1, 142, 13, 113, 17}},
    {{IDC_LIC_BITBTN1, L"&Dalej"},
     {IDC_LIC_BITBTN2, L"Anuluj"},
     {IDC_LIC_GROUPBOX1, L""},
     {IDC_LIC_RADIOBUTTON1, L"akceptuję umowę"},
     {IDC_LIC_RADIOBUTTON2, L"nie akceptuję"}},
    "forms\\licence\\LicencjaT42.txt",
    85,
    'D',
};

const LicenceLanguage kEnglish{
    "English",
    IDC_RG1_ITEM1,
    L"TFormLicencjaE",
    L"Licence agreement",
    476,
    468,
    {{IDC_LIC_MEMO1, kDialog, 0, 0, 476, 426},
     {IDC_LIC_PANEL1, kDialog, 0, 426, 476, 42},
     {IDC_LIC_BITBTN1, IDC_LIC_PANEL1, 289, 9, 75, 25},
     {IDC_LIC_BITBTN2, IDC_LIC_PANEL1, 388, 9, 75, 25},
     {IDC_LIC_GROUPBOX1, IDC_LIC_PANEL1, 4, 1, 265, 35},
     {IDC_LIC_RADIOBUTTON1, IDC_LIC_GROUPBOX1, 12, 12, 113, 17},
     {IDC_LIC_RADIOBUTTON2, IDC_LIC_GROUPBOX1, 143, 12, 113, 17}},
    {{IDC_LIC_BITBTN1, L"&Next"},
     {IDC_LIC_BITBTN2, L"C&ancel"},
     {IDC_LIC_GROUPBOX1, L""},
     {IDC_LIC_RADIOBUTTON1, L"I accept"},
     {IDC_LIC_RADIOBUTTON2, L"I do not accept"}},
    "forms\\licence\\LicencjaT42e.txt",
    83,
    'N',
};

const LicenceLanguage* const kLanguages[] = {&kPolish, &kEnglish};

// A drive letter that this prefix does not have, so the target folder cannot be made.
std::string MissingDrive() {
    DWORD drives = GetLogicalDrives();
    for (char letter = 'Q'; letter <= 'Z'; ++letter) {
        if (!(drives & (1u << (letter - 'A')))) return std::string(1, letter) + ":";
    }
    for (char letter = 'P'; letter >= 'D'; --letter) {
        if (!(drives & (1u << (letter - 'A')))) return std::string(1, letter) + ":";
    }
    return "";
}

// Split at CR LF, keeping an empty last line: the memo holds the agreement's lines joined by
// line breaks.
std::vector<std::wstring> SplitAtLineBreaks(const std::wstring& text, const wchar_t* lineBreak) {
    std::vector<std::wstring> lines;
    size_t length = wcslen(lineBreak);
    size_t start = 0;
    for (size_t end; (end = text.find(lineBreak, start)) != std::wstring::npos; start = end + length) {
        lines.push_back(text.substr(start, end - start));
    }
    lines.push_back(text.substr(start));
    return lines;
}

// The agreement as its source file has it: UTF-8, every line ended by LF.
std::vector<std::wstring> AgreementLines(const LicenceLanguage& language) {
    std::wstring text =
        driver::Widen(driver::ReadFile(driver::Env("T42_SOURCE_DIR") + "\\" + language.agreementFile), CP_UTF8);
    if (!text.empty() && text.back() == L'\n') text.pop_back();
    return SplitAtLineBreaks(text, L"\n");
}

int Scaled(int designed) {
    HDC screen = GetDC(nullptr);
    int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return MulDiv(designed, dpi, 96);
}

// The setup program in a fresh folder whose t42.ini names a folder on a missing drive.
class LicenceDialog : public ::testing::Test {
protected:
    void SetUp() override {
        drive_ = MissingDrive();
        ASSERT_FALSE(drive_.empty()) << "every drive letter is taken";
        target_ = drive_ + "\\T42";
        driver::CopyFileTo(driver::BuildDir() + "\\_setup.exe", dir_ / "_setup.exe");
        driver::WriteFile(dir_ / "t42.ini", "[T42setup]\r\npath=" + target_ + "\r\n");
        process_ = std::make_unique<Process>(dir_ / "_setup.exe", dir_.Path());
        form_ = driver::WaitWindow(*process_, L"TForm2");
        ASSERT_NE(form_, nullptr);
        driver::Wait(*process_);
    }

    HWND operator[](int id) const { return driver::Control(form_, id); }

    // Chooses the language on the main window and presses Next: its licence dialog opens.
    HWND Open(const LicenceLanguage& language) {
        driver::Click((*this)[language.item]);
        driver::Wait(*process_);
        welcome_ = driver::Lines((*this)[IDC_M1]);
        driver::Click((*this)[IDC_BTNDALEJ]);
        HWND dialog = driver::WaitWindow(*process_, language.className);
        if (dialog) driver::Wait(*process_);
        return dialog;
    }

    // Clicks the radio button and waits until the dialog has handled the click (the button may be
    // checked already: then only the focus moves).
    void Choose(HWND dialog, int radio) {
        driver::Click(driver::Control(dialog, radio));
        driver::Wait(*process_);
        ASSERT_TRUE(driver::Checked(driver::Control(dialog, radio)));
    }

    // The dialog stays open in the declined state, and nothing was accepted.
    void ExpectStillDeclined(HWND dialog) {
        ASSERT_TRUE(driver::Wait(*process_));
        EXPECT_TRUE(driver::Visible(dialog));
        EXPECT_TRUE(driver::Checked(driver::Control(dialog, IDC_LIC_RADIOBUTTON2)));
        EXPECT_FALSE(driver::Checked(driver::Control(dialog, IDC_LIC_RADIOBUTTON1)));
        EXPECT_FALSE(driver::Enabled(driver::Control(dialog, IDC_LIC_BITBTN1)));
        EXPECT_EQ(driver::FindDialog(*process_, L"#32770"), nullptr);
    }

    // The dialog closed without acceptance: no error box, the main window as it was.
    void ExpectLeftWithoutAccepting(HWND dialog) {
        ASSERT_TRUE(driver::WaitGone(dialog));
        ASSERT_TRUE(driver::Wait(*process_));
        EXPECT_EQ(driver::FindDialog(*process_, L"#32770"), nullptr) << "nothing was accepted";
        ExpectMainWindowReady();
    }

    // The dialog closed with acceptance: the sequence went on to make the folder on the missing
    // drive, and its error box came up. Dismissing it leaves the main window ready for another try.
    void ExpectAcceptedAndDismissFolderError(HWND dialog) {
        ASSERT_TRUE(driver::WaitGone(dialog));
        HWND box = driver::WaitDialog(*process_, L"#32770", L"Błąd");
        ASSERT_NE(box, nullptr) << "the accepted licence leads on to the folder error";
        bool mentionsFolder = false;
        for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
            if (driver::Text(child).find(driver::Widen(target_)) != std::wstring::npos) mentionsFolder = true;
        }
        EXPECT_TRUE(mentionsFolder) << "the box names " << target_;
        driver::Click(driver::Control(box, IDOK));
        ASSERT_TRUE(driver::WaitGone(box));
        driver::Wait(*process_);
        ExpectMainWindowReady();
    }

    void ExpectMainWindowReady() {
        EXPECT_TRUE(driver::Enabled(form_)) << "the main window works again";
        EXPECT_TRUE(driver::Enabled((*this)[IDC_BTNDALEJ]));
        EXPECT_TRUE(driver::Enabled((*this)[IDC_RG1_ITEM0]));
        EXPECT_TRUE(driver::Enabled((*this)[IDC_RG1_ITEM1]));
        EXPECT_EQ(driver::Lines((*this)[IDC_M1]), welcome_);
        EXPECT_FALSE(driver::Visible((*this)[IDC_G1]));
    }

    TempDir dir_{"licence"};
    std::string drive_, target_;
    std::unique_ptr<Process> process_;
    HWND form_ = nullptr;
    std::vector<std::wstring> welcome_;
};

class LicenceDialogOfLanguage : public LicenceDialog, public ::testing::WithParamInterface<const LicenceLanguage*> {};

std::string LanguageName(const ::testing::TestParamInfo<const LicenceLanguage*>& info) { return info.param->name; }

TEST_P(LicenceDialogOfLanguage, ToolWindowAsDesignedAndCentred) {
    const LicenceLanguage& language = *GetParam();
    HWND dialog = Open(language);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(driver::Text(dialog), language.caption);

    LONG_PTR style = GetWindowLongPtrW(dialog, GWL_STYLE);
    LONG_PTR exStyle = GetWindowLongPtrW(dialog, GWL_EXSTYLE);
    EXPECT_TRUE(exStyle & WS_EX_TOOLWINDOW);
    EXPECT_EQ(style & WS_CAPTION, WS_CAPTION);
    EXPECT_TRUE(style & WS_SYSMENU) << "the close box";
    EXPECT_FALSE(style & (WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX)) << "fixed size, close box only";
    EXPECT_EQ(GetWindow(dialog, GW_OWNER), form_);

    RECT client = driver::ClientRect(dialog);
    EXPECT_EQ(client.right, Scaled(language.clientWidth));
    EXPECT_EQ(client.bottom, Scaled(language.clientHeight));
    RECT frame{}, work{};
    GetWindowRect(dialog, &frame);
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    EXPECT_NEAR(frame.left - work.left, work.right - frame.right, 1) << "centred across";
    EXPECT_NEAR(frame.top - work.top, work.bottom - frame.bottom, 1) << "centred down";

    for (const Placement& p : language.layout) {
        SCOPED_TRACE("control " + std::to_string(p.id));
        HWND control = driver::Control(dialog, p.id);
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(GetParent(control), p.parent == kDialog ? dialog : driver::Control(dialog, p.parent));
        RECT rect = driver::RectInParent(control);
        EXPECT_EQ(rect.left, Scaled(p.left));
        EXPECT_EQ(rect.top, Scaled(p.top));
        EXPECT_EQ(rect.right - rect.left, Scaled(p.width));
        EXPECT_EQ(rect.bottom - rect.top, Scaled(p.height));
    }
    for (const Caption& caption : language.captions) {
        EXPECT_EQ(driver::Text(driver::Control(dialog, caption.id)), caption.text) << "control " << caption.id;
    }

    Sleep(300);  // let the last repaint reach the screen
    std::string run = driver::PolishLocale() ? "pl" : "en";
    EXPECT_TRUE(driver::Screenshot(dialog, driver::ArtifactsDir() + "\\licence-" + run + "locale-" +
                                               (&language == &kPolish ? "polish" : "english") + ".png"));
}

TEST_P(LicenceDialogOfLanguage, AgreementInAReadOnlyScrollingMonospacedMemo) {
    const LicenceLanguage& language = *GetParam();
    HWND dialog = Open(language);
    ASSERT_NE(dialog, nullptr);
    HWND memo = driver::Control(dialog, IDC_LIC_MEMO1);
    ASSERT_NE(memo, nullptr);
    EXPECT_EQ(driver::ClassName(memo), L"Edit");
    LONG_PTR style = GetWindowLongPtrW(memo, GWL_STYLE);
    EXPECT_TRUE(style & ES_MULTILINE);
    EXPECT_TRUE(style & ES_READONLY);
    EXPECT_TRUE(style & WS_VSCROLL);
    EXPECT_FALSE(style & WS_HSCROLL);
    EXPECT_FALSE(style & ES_AUTOHSCROLL) << "long lines wrap at the right edge";
    EXPECT_FALSE(style & WS_TABSTOP);

    std::vector<std::wstring> lines = SplitAtLineBreaks(driver::Text(memo), L"\r\n");
    EXPECT_EQ(lines.size(), language.lines);
    EXPECT_EQ(lines, AgreementLines(language));

    // A monospaced face: the characters of the title line (with Polish capitals in the Polish
    // one) stand at equal steps of about 7 pixels (Courier New, 12 pixels high, at 96 DPI).
    ASSERT_GE(lines.size(), 2u);
    const std::wstring& title = lines[1];
    LRESULT firstOfTitle = SendMessageW(memo, EM_LINEINDEX, 1, 0);
    ASSERT_GE(firstOfTitle, 0);
    std::vector<int> left;
    for (size_t i = 0; i < title.size(); ++i) {
        LRESULT position = SendMessageW(memo, EM_POSFROMCHAR, static_cast<WPARAM>(firstOfTitle) + i, 0);
        left.push_back(static_cast<short>(LOWORD(position)));
    }
    ASSERT_GE(left.size(), 30u);
    int step = left[1] - left[0];
    EXPECT_GE(step, Scaled(6));
    EXPECT_LE(step, Scaled(8));
    for (size_t i = 1; i < left.size(); ++i) {
        EXPECT_EQ(left[i] - left[i - 1], step) << "character " << i << " of the title";
    }
}

TEST_P(LicenceDialogOfLanguage, DeclinedAtFirstSoNeitherNextNorEnterAccepts) {
    const LicenceLanguage& language = *GetParam();
    HWND dialog = Open(language);
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(driver::Enabled(form_)) << "the main window waits while the dialog shows";
    ExpectStillDeclined(dialog);

    driver::Click(driver::Control(dialog, IDC_LIC_BITBTN1));
    ExpectStillDeclined(dialog);
    driver::AltKey(dialog, language.nextKey);
    ExpectStillDeclined(dialog);
    // With the focus off the buttons, Enter would press Next, which is disabled.
    Choose(dialog, IDC_LIC_RADIOBUTTON2);
    EXPECT_EQ(driver::Focused(dialog), driver::Control(dialog, IDC_LIC_RADIOBUTTON2));
    driver::Key(dialog, VK_RETURN);
    ExpectStillDeclined(dialog);

    driver::Key(dialog, VK_ESCAPE);
    ExpectLeftWithoutAccepting(dialog);
}

TEST_P(LicenceDialogOfLanguage, AcceptEnablesNextAndDeclineDisablesItAgain) {
    const LicenceLanguage& language = *GetParam();
    HWND dialog = Open(language);
    ASSERT_NE(dialog, nullptr);
    HWND accept = driver::Control(dialog, IDC_LIC_RADIOBUTTON1);
    HWND decline = driver::Control(dialog, IDC_LIC_RADIOBUTTON2);
    HWND next = driver::Control(dialog, IDC_LIC_BITBTN1);
    for (int round = 0; round < 2; ++round) {
        Choose(dialog, IDC_LIC_RADIOBUTTON1);
        driver::Wait(*process_);
        EXPECT_TRUE(driver::Enabled(next));
        EXPECT_FALSE(driver::Checked(decline)) << "the two exclude each other";
        Choose(dialog, IDC_LIC_RADIOBUTTON2);
        driver::Wait(*process_);
        EXPECT_FALSE(driver::Enabled(next));
        EXPECT_FALSE(driver::Checked(accept));
    }
    driver::CloseBox(dialog);
    ExpectLeftWithoutAccepting(dialog);
}

TEST_P(LicenceDialogOfLanguage, KeepsItsStateBetweenShowings) {
    const LicenceLanguage& language = *GetParam();
    HWND dialog = Open(language);
    ASSERT_NE(dialog, nullptr);
    Choose(dialog, IDC_LIC_RADIOBUTTON1);
    driver::Click(driver::Control(dialog, IDC_LIC_BITBTN2));
    ExpectLeftWithoutAccepting(dialog);

    dialog = Open(language);
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(driver::Checked(driver::Control(dialog, IDC_LIC_RADIOBUTTON1)));
    EXPECT_FALSE(driver::Checked(driver::Control(dialog, IDC_LIC_RADIOBUTTON2)));
    EXPECT_TRUE(driver::Enabled(driver::Control(dialog, IDC_LIC_BITBTN1)));
    driver::Click(driver::Control(dialog, IDC_LIC_BITBTN1));
    ExpectAcceptedAndDismissFolderError(dialog);

    // Still accepted after an accepted showing.
    dialog = Open(language);
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(driver::Enabled(driver::Control(dialog, IDC_LIC_BITBTN1)));
    driver::Key(dialog, VK_ESCAPE);
    ExpectLeftWithoutAccepting(dialog);
}

INSTANTIATE_TEST_SUITE_P(Languages, LicenceDialogOfLanguage, ::testing::ValuesIn(kLanguages), LanguageName);

TEST_F(LicenceDialog, PolishAndEnglishKeepTheirStatesApart) {
    HWND polish = Open(kPolish);
    ASSERT_NE(polish, nullptr);
    Choose(polish, IDC_LIC_RADIOBUTTON1);
    driver::Key(polish, VK_ESCAPE);
    ExpectLeftWithoutAccepting(polish);

    HWND english = Open(kEnglish);
    ASSERT_NE(english, nullptr);
    EXPECT_NE(english, polish);
    ExpectStillDeclined(english);
    driver::Key(english, VK_ESCAPE);
    ExpectLeftWithoutAccepting(english);

    polish = Open(kPolish);
    ASSERT_NE(polish, nullptr);
    EXPECT_TRUE(driver::Checked(driver::Control(polish, IDC_LIC_RADIOBUTTON1)));
    EXPECT_TRUE(driver::Enabled(driver::Control(polish, IDC_LIC_BITBTN1)));
    Choose(polish, IDC_LIC_RADIOBUTTON2);
    driver::Key(polish, VK_ESCAPE);
    ExpectLeftWithoutAccepting(polish);

    english = Open(kEnglish);
    ASSERT_NE(english, nullptr);
    Choose(english, IDC_LIC_RADIOBUTTON1);
    driver::CloseBox(english);
    ExpectLeftWithoutAccepting(english);

    polish = Open(kPolish);
    ASSERT_NE(polish, nullptr);
    ExpectStillDeclined(polish);
    driver::Key(polish, VK_ESCAPE);
    ExpectLeftWithoutAccepting(polish);
}

// A way to close the dialog, with the language it applies to (null: both).
struct Way {
    const char* name;
    const LicenceLanguage* only;
    std::function<void(HWND dialog, const LicenceLanguage& language)> press;
};

const Way kAcceptingWays[] = {
    {"NextClicked", nullptr,
     [](HWND d, const LicenceLanguage&) { driver::Click(driver::Control(d, IDC_LIC_BITBTN1)); }},
    {"NextAccelerator", nullptr, [](HWND d, const LicenceLanguage& l) { driver::AltKey(d, l.nextKey); }},
    {"Enter", nullptr, [](HWND d, const LicenceLanguage&) { driver::Key(d, VK_RETURN); }},
};

const Way kDecliningWays[] = {
    {"CancelClicked", nullptr,
     [](HWND d, const LicenceLanguage&) { driver::Click(driver::Control(d, IDC_LIC_BITBTN2)); }},
    {"Escape", nullptr, [](HWND d, const LicenceLanguage&) { driver::Key(d, VK_ESCAPE); }},
    {"CancelAccelerator", &kEnglish, [](HWND d, const LicenceLanguage&) { driver::AltKey(d, 'A'); }},
    {"CloseBox", nullptr, [](HWND d, const LicenceLanguage&) { driver::CloseBox(d); }},
};

struct WayCase {
    const Way* way;
    const LicenceLanguage* language;
};

std::vector<WayCase> CasesOf(const Way* ways, size_t count) {
    std::vector<WayCase> cases;
    for (const LicenceLanguage* language : kLanguages) {
        for (size_t i = 0; i < count; ++i) {
            if (!ways[i].only || ways[i].only == language) cases.push_back({&ways[i], language});
        }
    }
    return cases;
}

std::string CaseName(const ::testing::TestParamInfo<WayCase>& info) {
    return std::string(info.param.language->name) + info.param.way->name;
}

class AcceptingWay : public LicenceDialog, public ::testing::WithParamInterface<WayCase> {};

TEST_P(AcceptingWay, ClosesWithAcceptanceOnceAcceptIsChosen) {
    const auto& [way, language] = GetParam();
    HWND dialog = Open(*language);
    ASSERT_NE(dialog, nullptr);
    Choose(dialog, IDC_LIC_RADIOBUTTON1);
    ASSERT_TRUE(driver::WaitFor([&] { return driver::Enabled(driver::Control(dialog, IDC_LIC_BITBTN1)); }));
    way->press(dialog, *language);
    ExpectAcceptedAndDismissFolderError(dialog);
}

INSTANTIATE_TEST_SUITE_P(Ways, AcceptingWay, ::testing::ValuesIn(CasesOf(kAcceptingWays, std::size(kAcceptingWays))),
                         CaseName);

class DecliningWay : public LicenceDialog, public ::testing::WithParamInterface<WayCase> {};

TEST_P(DecliningWay, ClosesWithoutAcceptanceInEitherState) {
    const auto& [way, language] = GetParam();
    HWND dialog = Open(*language);
    ASSERT_NE(dialog, nullptr);
    way->press(dialog, *language);
    ExpectLeftWithoutAccepting(dialog);

    dialog = Open(*language);
    ASSERT_NE(dialog, nullptr);
    Choose(dialog, IDC_LIC_RADIOBUTTON1);
    way->press(dialog, *language);
    ExpectLeftWithoutAccepting(dialog);
}

INSTANTIATE_TEST_SUITE_P(Ways, DecliningWay, ::testing::ValuesIn(CasesOf(kDecliningWays, std::size(kDecliningWays))),
                         CaseName);

}  // namespace
