// Linked into the tests' builds of the setup program only: stops the program at a named step of
// its work until the test has asked there what it wants to know, so a test catches the program
// in the middle of the check, of a file or of the rules however fast the machine is.
//
// T42_HOLD lists the holds, separated by ";": "step:count:name" holds from the count-th time
// the program reaches step (counted from 1) on. The test makes the two events of each name
// beforehand (StepHold in tests/ui/StepHold.h): the program sets "Local\<name>-reached" when the
// hold begins, and runs free once the test sets "Local\<name>-go". Until then, at each step of
// that name, it waits until a message has been sent to it (the test's question), and goes on to
// the program's own answering code only then, so the question is answered there, by that code,
// or not at all.
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ui/Application.h"

namespace {

struct THold {
    std::string step;
    int from = 0;
    int seen = 0;
    HANDLE reached = nullptr;
    HANDLE go = nullptr;
};

std::vector<THold>& Holds() {
    static std::vector<THold> holds;
    return holds;
}

bool SentMessageWaits() { return (HIWORD(GetQueueStatus(QS_SENDMESSAGE)) & QS_SENDMESSAGE) != 0; }

// A test that died leaves no program waiting for ever.
const DWORD kLongest = 300000;  // ms

void Wait(THold& hold) {
    SetEvent(hold.reached);
    const DWORD start = GetTickCount();
    // A plain wait: it answers nothing itself.
    while (WaitForSingleObject(hold.go, 10) == WAIT_TIMEOUT && GetTickCount() - start < kLongest) {
        if (SentMessageWaits()) {
            // The program answers at most every 100 ms: past that, this step's answering code is
            // the one that takes the question.
            Sleep(250);
            return;
        }
    }
}

void AtStep(const char* step) {
    for (THold& hold : Holds()) {
        if (hold.step != step || ++hold.seen < hold.from) continue;
        if (WaitForSingleObject(hold.go, 0) == WAIT_OBJECT_0) continue;
        Wait(hold);
    }
}

HANDLE OpenNamedEvent(const std::string& name) {
    return OpenEventA(EVENT_MODIFY_STATE | SYNCHRONIZE, FALSE, ("Local\\" + name).c_str());
}

struct TInstall {
    TInstall() {
        const char* listed = std::getenv("T42_HOLD");
        if (!listed) return;
        std::string rest = listed;
        while (!rest.empty()) {
            size_t end = rest.find(';');
            std::string item = rest.substr(0, end);
            rest = end == std::string::npos ? std::string() : rest.substr(end + 1);
            size_t first = item.find(':'), second = item.rfind(':');
            if (first == std::string::npos || second == first) continue;
            THold hold;
            hold.step = item.substr(0, first);
            hold.from = std::atoi(item.substr(first + 1, second - first - 1).c_str());
            const std::string name = item.substr(second + 1);
            hold.reached = OpenNamedEvent(name + "-reached");
            hold.go = OpenNamedEvent(name + "-go");
            if (hold.reached && hold.go && hold.from > 0) Holds().push_back(hold);
        }
        if (!Holds().empty()) TApplication::StepHook = &AtStep;
    }
} install;

}  // namespace
