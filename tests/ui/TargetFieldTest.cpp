// The target field of the main window is narrower than most folders: it shows the end of the
// folder, which names the product's own folder, and a tooltip over it gives the whole folder; the
// field's text stays whole. Checked on the screen, at 96 and 144 DPI. At Next it is written again
// only where the folder as taken reads otherwise.
#include <gtest/gtest.h>

#include <windows.h>
// After windows.h, which it needs.
#include <commctrl.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>

#include "ContrastSupport.h"
#include "Driver.h"
#include "InstallSupport.h"
#include "MainWindowSupport.h"
#include "ScreenPixels.h"
#include "SetupRun.h"
#include "forms/ControlIds.h"
#include "ui/FolderDialog.h"

namespace {

using mainwindow::SystemDpi;
using setuprun::SetupRun;

// While it lives, the test's thread sees every window's geometry and the screen unscaled, as the
// setup program, which is DPI aware, places its text (Wine 10 and Windows scale them for a
// DPI-unaware caller otherwise).
class PerMonitorAware {
public:
    PerMonitorAware() {
        auto set = reinterpret_cast<Set>(
            reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "SetThreadDpiAwarenessContext")));
        if (set) {
            set_ = set;
            old_ = set(reinterpret_cast<HANDLE>(-4));  // DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2
        }
    }
    PerMonitorAware(const PerMonitorAware&) = delete;
    PerMonitorAware& operator=(const PerMonitorAware&) = delete;
    ~PerMonitorAware() {
        if (set_ && old_) set_(old_);
    }

private:
    using Set = HANDLE(WINAPI*)(HANDLE);
    Set set_ = nullptr;
    HANDLE old_ = nullptr;
};

// The x of the left edge of the character at index in the field's client area, as the field
// draws it; nothing where the field does not say.
std::optional<int> CharacterLeft(HWND field, size_t index) {
    DWORD_PTR position = 0;
    if (!SendMessageTimeoutW(field, EM_POSFROMCHAR, index, 0, SMTO_ABORTIFHUNG, 5000, &position)) return std::nullopt;
    if (static_cast<LONG_PTR>(position) == -1) return std::nullopt;
    return static_cast<short>(LOWORD(position));
}

// The index of the character boundary nearest to (x, y) of the field's client area: the text's
// length for a point past its end.
size_t CharacterAt(HWND field, int x, int y) {
    DWORD_PTR index = 0;
    SendMessageTimeoutW(field, EM_CHARFROMPOS, 0, MAKELPARAM(x, y), SMTO_ABORTIFHUNG, 5000, &index);
    return LOWORD(index);
}

struct FieldCase {
    const char* what;
    std::string ini;  // "" for none: the Program Files folder's default
    std::string folder;
};

std::vector<FieldCase> Cases() {
    const std::string longFolder =
        "C:\\Programy firmy Vemar\\Oprogramowanie serwisowe central alarmowych\\Tekon42 wersja 1";
    return {
        {"the Program Files default", "", driver::ProgramFilesFolder() + "\\Vemar\\Tekon42"},
        {"a long t42.ini folder", "[T42setup]\r\npath=" + longFolder + "\r\n", longFolder},
    };
}

// The field's text is the whole folder; its last characters are drawn inside the field, and a
// folder wider than the field has its first ones scrolled out.
void ExpectEndInView(const FieldCase& c, const std::string& dpi) {
    SCOPED_TRACE(std::string(c.what) + " at " + dpi);
    SetupRun run("field");
    ASSERT_TRUE(run.Start(c.ini)) << "the main window comes up";
    PerMonitorAware aware;
    HWND field = run[IDC_EDIT1];
    const std::wstring folder = driver::Widen(c.folder);
    EXPECT_EQ(driver::Text(field), folder) << "the field's text stays whole";
    // Every part of the window painted and on the screen before it is read.
    contrast::SettledColors(run.Process(), run.Form());
    driver::Screenshot(run.Form(), driver::ArtifactsDir() + "\\target-field-" + driver::Env("T42_PREFIX") + "-" +
                                       (c.ini.empty() ? "default" : "long") + "-" + dpi + ".png");

    RECT client{};
    GetClientRect(field, &client);
    std::optional<int> lastLeft = CharacterLeft(field, folder.size() - 1);
    ASSERT_TRUE(lastLeft);
    EXPECT_GE(*lastLeft, client.left) << "the last character starts inside the field";
    EXPECT_EQ(CharacterAt(field, client.right - 1, client.bottom / 2), folder.size())
        << "the field's right edge is past the end of the text";

    // What the screen shows there: a glyph, in another colour than the field's background, the
    // colour most of the field has.
    RECT onScreen = client;
    MapWindowPoints(field, nullptr, reinterpret_cast<POINT*>(&onScreen), 2);
    ScreenPixels pixels(onScreen);
    std::map<COLORREF, int> counts;
    for (COLORREF pixel : pixels.Pixels()) ++counts[pixel];
    COLORREF background =
        std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;
    const int left = std::max(0, *lastLeft), right = pixels.Width();
    EXPECT_FALSE(pixels.RowsNotOf(background, left, right).empty()) << "the last character is drawn";
    EXPECT_TRUE(pixels.RowsNotOf(background, right - 1, right).empty()) << "and not cut at the field's edge";

    std::optional<int> first = CharacterLeft(field, 0);
    ASSERT_TRUE(first);
    if (!c.ini.empty()) EXPECT_LT(*first, 0) << "the long folder does not fit: its start is scrolled out";
}

TEST(TargetField, ShowsTheEndOfTheFolderAt96Dpi) {
    for (const FieldCase& c : Cases()) ExpectEndInView(c, "96dpi");
}

TEST(TargetField, ShowsTheEndOfTheFolderAt144Dpi) {
    if (driver::PolishLocale()) GTEST_SKIP() << "the run of the English locale checks 144 DPI";
    for (const FieldCase& c : Cases()) {
        SystemDpi dpi(144);
        ExpectEndInView(c, "144dpi");
    }
}

// The pointer resting on the field shows the whole folder in a tooltip. The pointer is the X
// server's one, shared by the prefixes' desktops: the suite runs while no other Wine run does.
TEST(TargetFieldTooltip, GivesTheWholeFolder) {
    const FieldCase c = Cases()[1];
    SetupRun run("field-tip");
    ASSERT_TRUE(run.Start(c.ini));
    PerMonitorAware aware;
    HWND field = run[IDC_EDIT1];
    RECT rect{};
    GetWindowRect(field, &rect);
    // The tooltip is made after the window's first paint; the pointer comes after it.
    HWND tip = nullptr;
    ASSERT_TRUE(driver::WaitFor([&] { return (tip = driver::FindTopWindow(run.Process(), L"tooltips_class32")); }))
        << "the field has a tooltip";
    ASSERT_TRUE(driver::MovePointer(rect.left + 2, rect.top + 2));
    ASSERT_TRUE(driver::MovePointer((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2));
    EXPECT_TRUE(driver::WaitFor([&] { return driver::Visible(tip); })) << "the tooltip shows over the field";
    EXPECT_EQ(driver::Text(tip), driver::Widen(c.folder));
    driver::Screenshot(GetDesktopWindow(),
                       driver::ArtifactsDir() + "\\target-field-tip-" + driver::Env("T42_PREFIX") + ".png");
    driver::MovePointer(0, 0);
}

// The text the field's tooltip holds for the field now, read through the tip's own message in
// the setup's memory: what the tip shows when the pointer rests there; "" shows no tip.
std::wstring TipText(const driver::Process& process, HWND tip, HWND field) {
    const size_t kChars = 1024;  // what the tip copies at most
    struct Remote {
        TTTOOLINFOW tool;
        wchar_t text[kChars];
    };
    void* remote = VirtualAllocEx(process.Handle(), nullptr, sizeof(Remote), MEM_COMMIT, PAGE_READWRITE);
    if (!remote) return L"<no memory in the setup>";
    Remote local{};
    local.tool.cbSize = TTTOOLINFOW_V2_SIZE;
    local.tool.uFlags = TTF_IDISHWND;
    local.tool.hwnd = GetParent(field);
    local.tool.uId = reinterpret_cast<UINT_PTR>(field);
    local.tool.lpszText = static_cast<Remote*>(remote)->text;
    std::wstring text = L"<unread>";
    DWORD_PTR result = 0;
    if (WriteProcessMemory(process.Handle(), remote, &local, sizeof(local), nullptr) &&
        SendMessageTimeoutW(tip, TTM_GETTEXTW, kChars, reinterpret_cast<LPARAM>(remote), SMTO_ABORTIFHUNG, 5000,
                            &result) &&
        ReadProcessMemory(process.Handle(), remote, &local, sizeof(local), nullptr)) {
        local.text[kChars - 1] = L'\0';
        text = local.text;
    }
    VirtualFreeEx(process.Handle(), remote, 0, MEM_RELEASE);
    return text;
}

// The tip follows the folder: a folder chosen in the folder dialog or set as the field's text is
// the one the tip gives, and a folder that fits the field gives none.
TEST(TargetFieldTooltip, FollowsTheFolder) {
    SetupRun run("field-follow");
    driver::TempDir chosenParent("field-follow-chosen");
    const std::string chosen = chosenParent / "Oprogramowanie serwisowe central alarmowych Vemar Tekon42";
    ASSERT_TRUE(CreateDirectoryA(chosen.c_str(), nullptr));
    const std::string first = Cases()[1].folder;
    ASSERT_TRUE(run.Start(Cases()[1].ini));
    PerMonitorAware aware;
    HWND field = run[IDC_EDIT1];
    HWND tip = nullptr;
    ASSERT_TRUE(driver::WaitFor([&] { return (tip = driver::FindTopWindow(run.Process(), L"tooltips_class32")); }));
    ASSERT_TRUE(driver::WaitFor([&] { return TipText(run.Process(), tip, field) == driver::Widen(first); }))
        << "the tip gives the first folder";

    // A text set, as any program may set it.
    const std::wstring set = L"D:\\Inny folder programu\\Oprogramowanie serwisowe central alarmowych\\Tekon42";
    SendMessageW(field, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(set.c_str()));
    driver::Wait(run.Process());
    EXPECT_EQ(TipText(run.Process(), tip, field), set);

    // A folder chosen in the folder dialog; the tip that then shows over the field gives it.
    driver::Click(run[IDC_BUTTON1]);
    HWND dialog = driver::WaitDialog(run.Process(), L"#32770", L"Wybierz folder");
    ASSERT_NE(dialog, nullptr);
    SetWindowTextW(driver::Control(dialog, IDC_FD_NAME), driver::Widen(chosen).c_str());
    driver::Click(driver::Control(dialog, IDOK));
    ASSERT_TRUE(driver::WaitGone(dialog)) << "an existing folder: no question";
    driver::Wait(run.Process());
    ASSERT_EQ(driver::Narrow(driver::Text(field)), chosen);
    EXPECT_EQ(TipText(run.Process(), tip, field), driver::Widen(chosen));
    RECT rect{};
    GetWindowRect(field, &rect);
    ASSERT_TRUE(driver::MovePointer(rect.left + 2, rect.top - 20));
    ASSERT_TRUE(driver::MovePointer((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2));
    EXPECT_TRUE(driver::WaitFor([&] { return driver::Visible(tip) && driver::Text(tip) == driver::Widen(chosen); }))
        << "the tip shows the chosen folder: " << driver::Narrow(driver::Text(tip));
    driver::MovePointer(0, 0);

    // A folder that fits the field gives no tip.
    const std::wstring fits = L"C:\\T42";
    SendMessageW(field, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(fits.c_str()));
    driver::Wait(run.Process());
    EXPECT_EQ(TipText(run.Process(), tip, field), L"");
}

// At Next the field shows the folder as taken. Where it reads so already it is left as it stands,
// the caret where the user put it; where the folder was given otherwise (a trailing separator) it
// is written, and setting the text puts the caret at the end, as the field shows the end.
TEST(TargetField, IsWrittenAtNextOnlyWhereTheFolderAsTakenDiffers) {
    struct TCase {
        const char* name;
        const char* givenEnd;  // after the folder as taken
        bool written;
    };
    for (const TCase& c : {TCase{"as taken", "", false}, TCase{"trailing separator", "\\", true}}) {
        SetupRun run("field-next");
        run.SetTarget(run.Dir() / "target");
        ASSERT_TRUE(run.Start("[T42setup]\r\npath=" + run.Target() + c.givenEnd + "\r\n")) << c.name;
        HWND field = run[IDC_EDIT1];
        ASSERT_EQ(driver::Narrow(driver::Text(field)), run.Target() + c.givenEnd) << c.name;
        SendMessageW(field, EM_SETSEL, 0, 0);  // the caret at the start, as Home leaves it
        run.ChooseLanguage(1);
        HWND licence = run.PressNextForLicence(1);
        ASSERT_TRUE(licence && SetupRun::AcceptLicence(licence)) << c.name;
        HWND shortcuts = run.WaitShortcutDialog();
        ASSERT_NE(shortcuts, nullptr) << c.name;
        EXPECT_EQ(driver::Narrow(driver::Text(field)), run.Target()) << c.name;
        // Across processes, the selection is read from the result: no pointers.
        const LRESULT selection = SendMessageW(field, EM_GETSEL, 0, 0);
        EXPECT_EQ(LOWORD(selection), c.written ? run.Target().size() : 0u) << c.name;
        ASSERT_TRUE(run.DeclineShortcuts(shortcuts)) << c.name;
        driver::Click(run[IDC_BTNOK]);
        EXPECT_TRUE(run.Process().WaitExit(10000)) << c.name;
        install::DeleteUserValue(install::kLocalesKey, run.Target() + "\\tekon42.exe");
    }
}

}  // namespace
