#pragma once
// The test's side of a hold at a named step of the setup program's work (the tests' builds of the
// program link tests/support/StepHold.cpp): the program stops at the step, the test looks and
// asks, then lets it go on. So a test sees the program in the middle of the check, of a file or
// of the rules on any machine, fast or slow, instead of sampling the clock and hoping.
#include <windows.h>

#include <string>
#include <vector>

#include "Driver.h"

namespace stephold {

class StepHold {
public:
    // Holds from the count-th time the program reaches step (counted from 1) on, until Release.
    StepHold(const std::string& step, int count)
        : name_("t42-hold-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(Next()) + "-" + step),
          entry_(step + ":" + std::to_string(count) + ":" + name_),
          reached_(CreateEventA(nullptr, TRUE, FALSE, ("Local\\" + name_ + "-reached").c_str())),
          go_(CreateEventA(nullptr, TRUE, FALSE, ("Local\\" + name_ + "-go").c_str())) {}
    StepHold(const StepHold&) = delete;
    StepHold& operator=(const StepHold&) = delete;
    ~StepHold() {
        Release();
        CloseHandle(reached_);
        CloseHandle(go_);
    }

    // Its entry in T42_HOLD.
    const std::string& Entry() const { return entry_; }
    // Waits until the program holds at the step; false when it ended, or went on past the point
    // where the step would have come (ended() says so), without reaching it.
    template <class Ended>
    bool WaitReached(const driver::Process& process, Ended ended, DWORD timeout = 120000) const {
        const DWORD start = GetTickCount();
        while (WaitForSingleObject(reached_, 20) == WAIT_TIMEOUT) {
            if (!process.Running() || ended() || GetTickCount() - start > timeout) {
                return WaitForSingleObject(reached_, 0) == WAIT_OBJECT_0;
            }
        }
        return true;
    }
    bool WaitReached(const driver::Process& process, DWORD timeout = 120000) const {
        return WaitReached(
            process, [] { return false; }, timeout);
    }
    // The program runs free of this hold.
    void Release() { SetEvent(go_); }

private:
    static int Next() {
        static int next = 0;
        return ++next;
    }
    std::string name_;
    std::string entry_;
    HANDLE reached_;
    HANDLE go_;
};

// T42_HOLD for the programs started while it lives: the holds given, and no other.
class HoldEnvironment {
public:
    explicit HoldEnvironment(const std::vector<const StepHold*>& holds) {
        std::string list;
        for (const StepHold* hold : holds) list += (list.empty() ? "" : ";") + hold->Entry();
        SetEnvironmentVariableA("T42_HOLD", list.c_str());
    }
    HoldEnvironment(const HoldEnvironment&) = delete;
    HoldEnvironment& operator=(const HoldEnvironment&) = delete;
    ~HoldEnvironment() { SetEnvironmentVariableA("T42_HOLD", nullptr); }
};

// A message to another process's window that carries no pointer, answered by the program's own
// code or not at all: a held program answers only what its answering code takes. The time is
// long: the verdict must not depend on a slow machine; -1 when it went unanswered.
inline LRESULT Ask(HWND window, UINT message, WPARAM wParam = 0, LPARAM lParam = 0, DWORD timeout = 60000) {
    DWORD_PTR result = 0;
    if (!SendMessageTimeoutW(window, message, wParam, lParam, SMTO_NORMAL, timeout, &result)) return -1;
    return static_cast<LRESULT>(result);
}

}  // namespace stephold
