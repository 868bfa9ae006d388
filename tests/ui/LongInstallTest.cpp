// A long installation stays visibly alive: a setup built from a payload that takes seconds to
// install under Wine (_setup_long.exe: 10,000 small files before the shipped ones) shows its
// progress line and gauge while it writes, answers the messages the system sends it throughout,
// and a click on Cancel meanwhile does not stop it halfway.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Driver.h"
#include "ScreenPixels.h"
#include "SetupRun.h"
#include "forms/ControlIds.h"

namespace {

using setuprun::LanguageOfLocale;
using setuprun::SetupRun;

// The generated files of the long payload, in manifest order (the build's copy of its manifest).
std::vector<std::string> FillFiles() {
    std::string manifest = driver::ReadFile(driver::BuildDir() + "\\payload_long\\files\\file.lst");
    std::vector<std::string> files;
    for (size_t start = 0, end; (end = manifest.find("\r\n", start)) != std::string::npos; start = end + 2) {
        std::string line = manifest.substr(start, end - start);
        if (line.rfind("fill\\", 0) == 0) files.push_back(line);
    }
    return files;
}


RECT ClientOnScreen(HWND window) {
    RECT rect{};
    GetClientRect(window, &rect);
    MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

// A message to another process's window that carries no pointer; -1 when it is not answered
// within the time.
LRESULT Ask(HWND window, UINT message, WPARAM wParam, DWORD timeout = 5000) {
    DWORD_PTR result = 0;
    if (!SendMessageTimeoutW(window, message, wParam, 0, SMTO_ABORTIFHUNG, timeout, &result)) return -1;
    return static_cast<LRESULT>(result);
}

// The top of line `line` (from 0) of a multi-line edit, in its client coordinates.
int LineTop(HWND edit, int line) {
    LRESULT index = Ask(edit, EM_LINEINDEX, static_cast<WPARAM>(line));
    LRESULT position = index < 0 ? -1 : Ask(edit, EM_POSFROMCHAR, static_cast<WPARAM>(index));
    return position < 0 ? -1 : static_cast<short>(HIWORD(position));
}

TEST(LongInstallation, ShowsProgressAnswersTheSystemAndNoClickStopsIt) {
    const int language = LanguageOfLocale();
    const std::vector<std::string> fill = FillFiles();
    ASSERT_GE(fill.size(), 4000u) << "the long payload";
    SetupRun run("long");
    // In the build tree, not below the prefix's temporary folder: deleting thousands of files takes
    // Wine far longer than writing them, so the test run's clean-up step removes them from outside.
    const std::string installs = driver::BuildDir() + "\\long-install";
    CreateDirectoryA(installs.c_str(), nullptr);
    run.SetTarget(installs + "\\" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(GetTickCount()));
    ASSERT_TRUE(run.Start("[T42setup]\r\npath=" + run.Target() + "\r\n", driver::BuildDir() + "\\_setup_long.exe"));
    run.ChooseLanguage(language);
    HWND memo = run[IDC_M1];
    HWND gauge = run[IDC_G1];
    auto written = [&](size_t i) { return driver::FileExists(run.Target() + "\\" + fill[i]); };
    auto extracting = [&] { return written(0) && !written(fill.size() - 1); };

    HWND licence = run.PressNextForLicence(language);
    ASSERT_NE(licence, nullptr);
    ASSERT_TRUE(SetupRun::AcceptLicence(licence));

    // While the files are written: the system asks the window whether it responds, again and
    // again, giving it half a second each time; once between a quarter and three quarters of the
    // way, the screen is read, Cancel clicked, and Browse... invoked as a screen reader does (a
    // sent click, which the program sees while it answers).
    int asked = 0, answered = 0, answeredWhileExtracting = 0;
    bool midway = false;
    std::vector<int> textRows;
    COLORREF gaugeLeft = CLR_INVALID, gaugeRight = CLR_INVALID;
    HWND folderDialog = nullptr;
    DWORD start = GetTickCount();
    while (!written(fill.size() - 1) && !run.ShortcutDialogShown() && GetTickCount() - start < 120000) {
        if (!written(0)) {
            Sleep(20);
            continue;
        }
        if (!midway && written(fill.size() / 4)) {
            ScreenPixels memoPixels(ClientOnScreen(memo));
            ScreenPixels gaugePixels(ClientOnScreen(gauge));
            midway = !written(fill.size() * 3 / 4);
            textRows = memoPixels.RowsNotOf(GetSysColor(COLOR_BTNFACE), 0, memoPixels.Width());
            gaugeLeft = gaugePixels.At(0, 0);
            gaugeRight = gaugePixels.At(gaugePixels.Width() - 1, 0);
            driver::Screenshot(run.Form(), driver::ArtifactsDir() + "\\long-install-midway.png");
            driver::Click(run[IDC_BTNKONIEC]);
            DWORD_PTR ignored = 0;
            SendMessageTimeoutW(run[IDC_BUTTON1], BM_CLICK, 0, 0, SMTO_ABORTIFHUNG, 500, &ignored);
            folderDialog = driver::WaitDialog(run.Process(), L"#32770", L"Wybierz folder", 300);
            if (folderDialog) driver::Click(driver::Control(folderDialog, IDCANCEL));
        }
        DWORD_PTR ignored = 0;
        ++asked;
        if (SendMessageTimeoutW(run.Form(), WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 500, &ignored)) {
            ++answered;
            if (extracting()) ++answeredWhileExtracting;
        }
        Sleep(50);
    }

    ASSERT_TRUE(midway) << "the screen was read between a quarter and three quarters of the files";
    EXPECT_EQ(answered, asked) << "the window did not answer the system while it installed";
    EXPECT_GE(answeredWhileExtracting, 3) << "answers that came while the files were being written";

    EXPECT_EQ(folderDialog, nullptr) << "a click sent while the files were written opened the folder dialog";

    // Cancel did not act: the program goes on to the shortcut dialog, and every file is there.
    HWND shortcuts = run.WaitShortcutDialog();
    EXPECT_TRUE(driver::Visible(run.Form())) << "Cancel closed the window";
    ASSERT_NE(shortcuts, nullptr) << "no shortcut dialog: the installation did not go on to its end";
    size_t missing = 0;
    for (size_t i = 0; i < fill.size(); ++i) missing += written(i) ? 0 : 1;
    EXPECT_EQ(missing, 0u) << "files not written";
    EXPECT_TRUE(driver::FileExists(run.Target() + "\\tekon42.exe"));

    // The progress line showed at once: the four blank lines above it showed nothing, and the text
    // lay within the fifth line (where the success line now stands, on the same four blank lines).
    const int fifth = LineTop(memo, 4);
    const int lineHeight = fifth - LineTop(memo, 3);
    ASSERT_GT(lineHeight, 0);
    ASSERT_FALSE(textRows.empty()) << "the memo shows no text";
    EXPECT_GE(textRows.front(), fifth) << "text above the progress line: the welcome text still shows";
    EXPECT_LT(textRows.back(), fifth + lineHeight) << "text below the progress line";
    // The gauge is past 0 % and short of 100 %.
    EXPECT_EQ(gaugeLeft, GetSysColor(COLOR_ACTIVECAPTION)) << "the gauge's bar has not started";
    EXPECT_EQ(gaugeRight, GetSysColor(COLOR_BTNFACE)) << "the gauge is full half way";

    ASSERT_TRUE(run.DeclineShortcuts(shortcuts));
    EXPECT_TRUE(run.Process().Running());
    driver::Click(run[IDC_BTNOK]);
    EXPECT_TRUE(run.Process().WaitExit(10000));
}

}  // namespace
