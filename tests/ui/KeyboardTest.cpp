// The real _setup.exe used with the keyboard alone: keys typed through the X server into the
// prefix's virtual desktop (driver::TypeKeys), and the focus read back from the program's thread,
// as a screen reader follows it. The focus comes back to its control after every modal window and
// when the main window is activated again; the licence scrolls by keys wherever the focus is; the
// folder dialog's folder list and drive list work by keys. These suites share the X server's one
// keyboard with the other prefix's runs, and take turns with them (tests/CMakeLists.txt).
#include <gtest/gtest.h>

#include <cctype>
#include <climits>
#include <ostream>
#include <string>
#include <vector>

#include "Driver.h"
#include "SetupRun.h"
#include "forms/ControlIds.h"
#include "ui/FolderDialog.h"

namespace {

using setuprun::LanguageOfLocale;
using setuprun::SetupRun;

std::string Describe(HWND window) {
    if (!window) return "no window";
    return driver::Narrow(driver::ClassName(window)) + " \"" + driver::Narrow(driver::Text(window)) + "\" id " +
           std::to_string(GetDlgCtrlID(window));
}

// Waits until the focus in window's thread is on expected; the description of where it is.
::testing::AssertionResult FocusIsOn(HWND window, HWND expected) {
    if (driver::WaitFor([&] { return driver::Focused(window) == expected; }, 5000)) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "the focus is on " << Describe(driver::Focused(window)) << ", not on "
                                         << Describe(expected);
}

// A top-level window of the test program itself, to take the activation from the setup program.
class OtherWindow {
public:
    OtherWindow() {
        window_ = CreateWindowExW(WS_EX_APPWINDOW, L"STATIC", L"another program", WS_POPUP | WS_VISIBLE | WS_CAPTION,
                                  10, 10, 200, 80, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    }
    OtherWindow(const OtherWindow&) = delete;
    OtherWindow& operator=(const OtherWindow&) = delete;
    ~OtherWindow() { DestroyWindow(window_); }
    HWND Handle() const { return window_; }

private:
    HWND window_;
};

void Pump() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
}

TEST(KeysFocus, ComesBackAfterEachModalWindowAndWhenTheWindowIsActivatedAgain) {
    const int language = LanguageOfLocale();
    SetupRun run("keys-focus");
    run.SetTarget(run.Dir() / "Target");
    ASSERT_TRUE(run.Start("[T42setup]\r\npath=" + run.Target() + "\r\n"));
    HWND form = run.Form();
    const HWND browse = run[IDC_BUTTON1], next = run[IDC_BTNDALEJ];
    const HWND item = run[language == 0 ? IDC_RG1_ITEM0 : IDC_RG1_ITEM1];
    ASSERT_TRUE(FocusIsOn(form, browse)) << "at start";

    // Browse... by Enter, the folder dialog left by Esc: back on Browse...
    ASSERT_TRUE(driver::TypeKeys("Return"));
    HWND folders = driver::WaitDialog(run.Process(), L"#32770", L"Wybierz folder");
    ASSERT_NE(folders, nullptr) << "Enter on Browse... opened no folder dialog";
    ASSERT_TRUE(driver::TypeKeys("Escape"));
    ASSERT_TRUE(driver::WaitGone(folders));
    EXPECT_TRUE(FocusIsOn(form, browse)) << "after the folder dialog";

    // Enter on the language choice presses Next: the licence left by Esc, back on the choice.
    ASSERT_TRUE(driver::TypeKeys("Tab"));
    ASSERT_TRUE(FocusIsOn(form, item));
    ASSERT_TRUE(driver::TypeKeys("Return"));
    HWND licence = driver::WaitWindow(run.Process(), SetupRun::LicenceClass(language));
    ASSERT_NE(licence, nullptr);
    ASSERT_TRUE(driver::TypeKeys("Escape"));
    ASSERT_TRUE(driver::WaitGone(licence));
    EXPECT_TRUE(FocusIsOn(form, item)) << "after the licence dialog left from the language choice";

    // And from Next itself.
    ASSERT_TRUE(driver::TypeKeys("Tab"));
    ASSERT_TRUE(FocusIsOn(form, next));
    ASSERT_TRUE(driver::TypeKeys("Return"));
    ASSERT_TRUE(driver::WaitFor([&] { return driver::Visible(licence); }));
    ASSERT_TRUE(driver::TypeKeys("Escape"));
    ASSERT_TRUE(driver::WaitGone(licence));
    EXPECT_TRUE(FocusIsOn(form, next)) << "after the licence dialog left from Next";

    // Another program takes the activation and gives it back.
    {
        OtherWindow other;
        SetForegroundWindow(other.Handle());
        ASSERT_TRUE(driver::WaitFor([&] {
            Pump();
            return GetForegroundWindow() == other.Handle();
        }));
        SetForegroundWindow(form);
        ASSERT_TRUE(driver::WaitFor([&] {
            Pump();
            return GetForegroundWindow() == form;
        }));
        EXPECT_TRUE(FocusIsOn(form, next)) << "after the main window was activated again";
    }

    // The installation: Next is disabled once the licence is accepted, so the focus moves on to
    // Cancel; after the shortcut dialog (No by Esc) Cancel gives way to OK, which takes it.
    ASSERT_TRUE(driver::TypeKeys("Return"));
    ASSERT_TRUE(driver::WaitFor([&] { return driver::Visible(licence); }));
    ASSERT_TRUE(SetupRun::AcceptLicence(licence));
    HWND shortcuts = run.WaitShortcutDialog();
    ASSERT_NE(shortcuts, nullptr);
    ASSERT_TRUE(driver::WaitFor([&] { return driver::Focused(shortcuts) != nullptr; }));
    ASSERT_TRUE(driver::TypeKeys("Escape"));
    ASSERT_TRUE(driver::WaitGone(shortcuts));
    ASSERT_TRUE(driver::WaitFor([&] { return driver::Visible(run[IDC_BTNOK]); }));
    EXPECT_TRUE(FocusIsOn(form, run[IDC_BTNOK])) << "after the shortcut dialog";
    ASSERT_TRUE(driver::TypeKeys("Return"));
    EXPECT_TRUE(run.Process().WaitExit(10000)) << "Enter on OK did not end the program";
}

// The top of a line of a multi-line edit in its client area (negative above it), or INT_MIN.
int LineTop(HWND edit, int line) {
    DWORD_PTR index = 0, position = 0;
    if (!SendMessageTimeoutW(edit, EM_LINEINDEX, static_cast<WPARAM>(line), 0, SMTO_ABORTIFHUNG, 5000, &index) ||
        static_cast<LRESULT>(index) < 0 ||
        !SendMessageTimeoutW(edit, EM_POSFROMCHAR, index, 0, SMTO_ABORTIFHUNG, 5000, &position)) {
        return INT_MIN;
    }
    return static_cast<short>(HIWORD(position));
}

struct AgreementView {
    int first;  // the first line shown
    int lines;  // every line, as the text box wraps them
    bool lastShown;
    int lineHeight, height;
};

std::ostream& operator<<(std::ostream& out, const AgreementView& view) {
    return out << "first line shown " << view.first << " of " << view.lines << " (lines of " << view.lineHeight
               << " pixels in " << view.height << ")";
}

AgreementView ViewOf(HWND memo) {
    DWORD_PTR first = 0, lines = 0;
    SendMessageTimeoutW(memo, EM_GETFIRSTVISIBLELINE, 0, 0, SMTO_ABORTIFHUNG, 5000, &first);
    SendMessageTimeoutW(memo, EM_GETLINECOUNT, 0, 0, SMTO_ABORTIFHUNG, 5000, &lines);
    // The last line may be empty, and an empty last line has no character to place: the lines that
    // fit below the first one shown say whether it is in view.
    const int height = LineTop(memo, static_cast<int>(first) + 1) - LineTop(memo, static_cast<int>(first));
    const int client = driver::ClientRect(memo).bottom;
    const bool shown = height > 0 && static_cast<int>(first) + client / height >= static_cast<int>(lines);
    return {static_cast<int>(first), static_cast<int>(lines), shown, height, client};
}

TEST(KeysLicence, TheLastLineComesIntoViewByKeysAloneWhereverTheFocusIs) {
    const int language = LanguageOfLocale();
    SetupRun run("keys-licence");
    run.SetTarget(run.Dir() / "Target");
    ASSERT_TRUE(run.Start("[T42setup]\r\npath=" + run.Target() + "\r\n"));
    ASSERT_TRUE(driver::TypeKeys("Tab Tab"));  // the language choice, then Next
    ASSERT_TRUE(FocusIsOn(run.Form(), run[IDC_BTNDALEJ]));
    ASSERT_TRUE(driver::TypeKeys("Return"));
    HWND licence = driver::WaitWindow(run.Process(), SetupRun::LicenceClass(language));
    ASSERT_NE(licence, nullptr);
    HWND memo = driver::Control(licence, IDC_LIC_MEMO1);
    HWND decline = driver::Control(licence, IDC_LIC_RADIOBUTTON2);
    HWND cancel = driver::Control(licence, IDC_LIC_BITBTN2);
    ASSERT_TRUE(FocusIsOn(licence, cancel)) << "the first tab stop";

    AgreementView start = ViewOf(memo);
    ASSERT_EQ(start.first, 0);
    ASSERT_FALSE(start.lastShown) << "the agreement fits without scrolling: nothing to test";

    // Page Down until the end, with the focus on Cancel: each press shows later lines.
    int pages = 0;
    for (AgreementView view = start; !view.lastShown && pages < 20; ++pages) {
        ASSERT_TRUE(driver::TypeKeys("Next"));
        AgreementView after = view;
        driver::WaitFor([&] { return (after = ViewOf(memo)).first != view.first; }, 3000);
        ASSERT_GT(after.first, view.first) << "Page Down did not scroll, page " << pages << ": " << after;
        view = after;
    }
    EXPECT_TRUE(ViewOf(memo).lastShown) << "the last line never came into view";
    EXPECT_LE(pages, 4) << "a page is a text box's height";

    // Page Up and Ctrl+Home back to the top, Ctrl+End to the end: with the focus on the choice.
    ASSERT_TRUE(driver::TypeKeys("Tab"));
    ASSERT_TRUE(FocusIsOn(licence, decline));
    ASSERT_TRUE(driver::TypeKeys("Prior"));
    EXPECT_TRUE(driver::WaitFor([&] { return !ViewOf(memo).lastShown; }, 3000)) << "Page Up did not scroll";
    ASSERT_TRUE(driver::TypeKeys("ctrl+Home"));
    EXPECT_TRUE(driver::WaitFor([&] { return ViewOf(memo).first == 0; }, 3000)) << "Ctrl+Home";
    ASSERT_TRUE(driver::TypeKeys("ctrl+End"));
    EXPECT_TRUE(driver::WaitFor([&] { return ViewOf(memo).lastShown; }, 3000)) << "Ctrl+End";

    // The keys did nothing else: the choice, the focus and the dialog are as they were.
    EXPECT_TRUE(driver::Checked(decline));
    EXPECT_FALSE(driver::Enabled(driver::Control(licence, IDC_LIC_BITBTN1)));
    EXPECT_TRUE(FocusIsOn(licence, decline));
    EXPECT_TRUE(driver::Visible(licence));
    ASSERT_TRUE(driver::TypeKeys("Escape"));
    EXPECT_TRUE(driver::WaitGone(licence));
}

std::string FieldText(HWND dialog) { return driver::Narrow(driver::Text(driver::Control(dialog, IDC_FD_NAME))); }

TEST(KeysFolderDialog, EnterOpensTheHighlightedFolderTheDrivesWorkAndEnterInTheNameIsOK) {
    driver::TempDir base("keys-folders");
    CreateDirectoryA((base / "alpha").c_str(), nullptr);
    CreateDirectoryA((base / "beta").c_str(), nullptr);
    CreateDirectoryA((base / "beta\\inner").c_str(), nullptr);
    SetupRun run("keys-folder");
    ASSERT_TRUE(run.Start("[T42setup]\r\npath=" + base.Path() + "\r\n"));
    ASSERT_TRUE(FocusIsOn(run.Form(), run[IDC_BUTTON1]));
    ASSERT_TRUE(driver::TypeKeys("Return"));
    HWND dialog = driver::WaitDialog(run.Process(), L"#32770", L"Wybierz folder");
    ASSERT_NE(dialog, nullptr);
    HWND name = driver::Control(dialog, IDC_FD_NAME);
    HWND list = driver::Control(dialog, IDC_FD_FOLDERS);
    HWND drives = driver::Control(dialog, IDC_FD_DRIVES);
    ASSERT_TRUE(FocusIsOn(dialog, name));
    ASSERT_EQ(FieldText(dialog), base.Path());

    // The folder list: the arrows highlight beta, below base and alpha; Enter opens it.
    ASSERT_TRUE(driver::TypeKeys("Tab"));
    ASSERT_TRUE(FocusIsOn(dialog, list));
    ASSERT_TRUE(driver::TypeKeys("Down Down"));
    ASSERT_TRUE(driver::TypeKeys("Return"));
    EXPECT_TRUE(driver::WaitFor([&] { return FieldText(dialog) == base / "beta"; }, 5000))
        << "Enter did not open the highlighted folder: the name field holds " << FieldText(dialog);
    ASSERT_TRUE(driver::Visible(dialog)) << "Enter in the folder list pressed OK";
    EXPECT_TRUE(FocusIsOn(dialog, list));
    // The opened folder's sub-folder comes next in the list: Down and Enter open it too.
    ASSERT_TRUE(driver::TypeKeys("Down Return"));
    EXPECT_TRUE(driver::WaitFor([&] { return FieldText(dialog) == base / "beta\\inner"; }, 5000))
        << "the name field holds " << FieldText(dialog);

    // The drive list: an arrow changes the drive, and the name field follows.
    ASSERT_TRUE(driver::TypeKeys("Tab"));
    ASSERT_TRUE(FocusIsOn(dialog, drives));
    const char drive = static_cast<char>(toupper(FieldText(dialog)[0]));
    ASSERT_TRUE(driver::TypeKeys("Down"));
    EXPECT_TRUE(driver::WaitFor(
        [&] {
            std::string field = FieldText(dialog);
            return !field.empty() && toupper(field[0]) != drive;
        },
        5000))
        << "the drive list did not change the drive: " << FieldText(dialog);
    ASSERT_TRUE(driver::TypeKeys("Up"));
    EXPECT_TRUE(driver::WaitFor(
        [&] {
            std::string field = FieldText(dialog);
            return !field.empty() && toupper(field[0]) == drive;
        },
        5000))
        << "back to the first drive: " << FieldText(dialog);
    ASSERT_TRUE(driver::Visible(dialog));

    // Enter in the name field is OK: the dialog closes with the field's folder.
    ASSERT_TRUE(driver::TypeKeys("alt+n"));
    ASSERT_TRUE(FocusIsOn(dialog, name));
    const std::string chosen = FieldText(dialog);
    ASSERT_TRUE(driver::TypeKeys("Return"));
    ASSERT_TRUE(driver::WaitGone(dialog));
    EXPECT_EQ(driver::Narrow(driver::Text(run[IDC_EDIT1])), chosen);
    EXPECT_TRUE(FocusIsOn(run.Form(), run[IDC_BUTTON1])) << "after the folder dialog";
}

}  // namespace
