// A form held for work that must not stop halfway: it refuses the end of the session and gives
// Windows the reason while held, ignores a close, and drops a close queued meanwhile; released, it
// allows both again and withdraws the reason. Windows' reason calls are replaced through this
// program's import table, since Wine keeps no reason that a test could read back.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "GaugeForm.h"
#include "ImportHook.h"

namespace {

struct ReasonCall {
    HWND window;
    std::wstring reason;  // "" for ShutdownBlockReasonDestroy
    bool destroy;
};
std::vector<ReasonCall> reasonCalls;

BOOL WINAPI RecordCreate(HWND window, LPCWSTR reason) {
    reasonCalls.push_back({window, reason, false});
    return TRUE;
}

BOOL WINAPI RecordDestroy(HWND window) {
    reasonCalls.push_back({window, L"", true});
    return TRUE;
}

TEST(FormHold, RefusesTheEndOfTheSessionAndClosingWhileHeld) {
    ImportHook create("user32.dll", "ShutdownBlockReasonCreate", reinterpret_cast<void*>(&RecordCreate));
    ImportHook destroy("user32.dll", "ShutdownBlockReasonDestroy", reinterpret_cast<void*>(&RecordDestroy));
    reasonCalls.clear();
    GaugeForm form;
    const HWND window = form.Handle();
    auto askEndSession = [&] { return SendMessageW(window, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF); };
    EXPECT_EQ(askEndSession(), TRUE) << "not held";
    {
        TFormHold hold(form, L"Setup is installing. Wait until it finishes.");
        EXPECT_TRUE(form.Held());
        EXPECT_EQ(askEndSession(), FALSE);
        SendMessageW(window, WM_CLOSE, 0, 0);
        SendMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0);
        PostMessageW(window, WM_CLOSE, 0, 0);
        EXPECT_TRUE(IsWindowVisible(window)) << "a close hid the held window";
        ASSERT_EQ(reasonCalls.size(), 1u);
        EXPECT_EQ(reasonCalls[0].window, window);
        EXPECT_EQ(reasonCalls[0].reason, L"Setup is installing. Wait until it finishes.");
        EXPECT_FALSE(reasonCalls[0].destroy);
    }
    EXPECT_FALSE(form.Held());
    ASSERT_EQ(reasonCalls.size(), 2u);
    EXPECT_TRUE(reasonCalls[1].destroy) << "the reason withdrawn at the release";
    EXPECT_EQ(reasonCalls[1].window, window);
    MSG queued;
    EXPECT_FALSE(PeekMessageW(&queued, window, WM_CLOSE, WM_CLOSE, PM_NOREMOVE)) << "the queued close was kept";
    EXPECT_EQ(askEndSession(), TRUE) << "released";
}

// The end of the session reaches the held form's work once, and only when the session does end.
struct EndSessionCase {
    const char* name;
    bool held;
    std::vector<WPARAM> sent;  // the wParam of each WM_ENDSESSION
    int runs;                  // of the work's callback
    bool ended;
};

const EndSessionCase kEndSessionCases[] = {
    {"Held", true, {TRUE}, 1, true},
    {"HeldTwice", true, {TRUE, TRUE}, 1, true},
    {"HeldNotEnding", true, {FALSE}, 0, false},
    {"NotHeld", false, {TRUE}, 0, false},
};

void PrintTo(const EndSessionCase& row, std::ostream* out) { *out << row.name; }

class FormHoldEndSession : public ::testing::TestWithParam<EndSessionCase> {};

TEST_P(FormHoldEndSession, RunsTheWorksCallback) {
    const EndSessionCase& row = GetParam();
    GaugeForm form;
    int runs = 0;
    if (row.held) form.Hold(L"Setup is installing. Wait until it finishes.", [&] { ++runs; });
    for (WPARAM ending : row.sent) {
        SendMessageW(form.Handle(), WM_ENDSESSION, ending, static_cast<LPARAM>(ENDSESSION_CRITICAL));
    }
    EXPECT_EQ(runs, row.runs);
    EXPECT_EQ(form.SessionEnded(), row.ended);
    form.Release();
}

INSTANTIATE_TEST_SUITE_P(Table, FormHoldEndSession, ::testing::ValuesIn(kEndSessionCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
