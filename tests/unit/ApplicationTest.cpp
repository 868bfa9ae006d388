// The main loop's work after the first paint: one piece at a time while no input waits, so the
// window takes a key at once; messages posted to the program wait for all of it; what a piece
// changed on screen is painted before the next; and a handler that needs the work has the rest
// done first. Each case runs the real loop on a shown form; the key is real input (SendInput).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/Application.h"
#include "ui/Button.h"
#include "ui/Form.h"

namespace {

class LoopForm : public TForm {
public:
    LoopForm() {
        CreateForm(L"T42ApplicationTestForm", 200, 100, TBorderStyle::Single, nullptr, nullptr);
        Button.Create(*this, 100, TBounds{10, 10, 75, 25}, L"Posted");
    }
    TButton Button;
};

void PressKey(WORD key) {
    INPUT input[2]{};
    input[0].type = input[1].type = INPUT_KEYBOARD;
    input[0].ki.wVk = input[1].ki.wVk = key;
    input[1].ki.dwFlags = KEYEVENTF_KEYUP;
    SendInput(2, input, sizeof(INPUT));
}

// Runs the loop on form with the pieces; the last thing logged closes the form. A quit message
// that the close leaves in the queue is taken out, for the next case.
void RunLoop(LoopForm& form, std::vector<std::function<void()>> pieces) {
    Application.Run(form, std::move(pieces));
    MSG quit;
    while (PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
}

TEST(Application, InputThatWaitsIsTakenBetweenThePiecesAndPostedMessagesAfterThem) {
    LoopForm form;
    std::vector<std::string> log;
    form.OnKeyPreview = [&](WPARAM key) {
        if (key == VK_F5) log.push_back("key");
        return key == VK_F5;
    };
    form.Button.OnClick = [&] {
        log.push_back("posted");
        form.Close();
    };
    RunLoop(form, {
                      [&] {
                          log.push_back("first");
                          PostMessageW(form.Button.Handle(), BM_CLICK, 0, 0);
                          PressKey(VK_F5);
                      },
                      [&] { log.push_back("second"); },
                      [&] { log.push_back("third"); },
                  });
    EXPECT_EQ(log, (std::vector<std::string>{"first", "key", "second", "third", "posted"}));
}

TEST(Application, AHandlerThatNeedsTheWorkHasTheRestDoneFirst) {
    LoopForm form;
    std::vector<std::string> log;
    form.OnKeyPreview = [&](WPARAM key) {
        if (key != VK_F5) return false;
        Application.FinishAfterFirstPaint();
        log.push_back("key");
        form.Close();
        return true;
    };
    RunLoop(form, {
                      [&] {
                          log.push_back("first");
                          PressKey(VK_F5);
                      },
                      [&] { log.push_back("second"); },
                      [&] { log.push_back("third"); },
                  });
    EXPECT_EQ(log, (std::vector<std::string>{"first", "second", "third", "key"}));
}

TEST(Application, WhatAPieceChangedOnScreenIsPaintedBeforeTheNext) {
    LoopForm form;
    bool invalid = true;
    RunLoop(form, {
                      [&] { InvalidateRect(form.Button.Handle(), nullptr, TRUE); },
                      [&] {
                          invalid = GetUpdateRect(form.Button.Handle(), nullptr, FALSE) != FALSE;
                          form.Close();
                      },
                  });
    EXPECT_FALSE(invalid) << "the button was left unpainted while the work went on";
}

}  // namespace
