#pragma once
// The application object: the message loop, modal loops, and the error box for an error that no
// handler caught. There is one, on the GUI thread.
#include <windows.h>

#include <exception>
#include <functional>
#include <string>
#include <vector>

class TForm;

class TApplication {
public:
    // The title of error boxes: the executable's name without its extension.
    std::wstring Title;

    // Shows mainForm and runs the message loop until it closes. afterFirstPaint, when given, is
    // work to do once mainForm has been painted, one piece at a time in the order given, each
    // while no input waits: the user sees the window, and it takes a click or a key, without
    // waiting for all of it. Messages posted to the program (by another program too) are taken
    // only once it is all done, unless input came in between.
    void Run(TForm& mainForm, std::vector<std::function<void()>> afterFirstPaint = {});
    // Runs the pieces of afterFirstPaint not run yet, now: for what needs their result.
    void FinishAfterFirstPaint();
    // Runs a nested loop until form has a modal result or the program is ending.
    void ModalLoop(TForm& form);
    // Ends the message loop: the main window was closed.
    void Terminate();
    bool Terminated() const { return terminated_; }

    // For long work on the GUI thread outside the message loop (the extraction): answers the
    // messages sent to the program's windows, such as the system's "is it responding" checks
    // and a screen reader's questions, at most every 100 ms, so the window is not taken for
    // hung. It takes no input: input and posted messages stay in the queue for the loop, and a
    // click sent meanwhile does not act. step names the point of the work ("check", "piece",
    // "file", "rules"), for StepHook.
    void AnswerSentMessages(const char* step);
    // The same at once, however recently it last answered: for a state that the user and
    // assistive technology are to have before the program goes on ("outcome": the installation's
    // result in the welcome text, before the shortcut dialog opens over it).
    void AnswerSentMessagesNow(const char* step);
    // Called at each named step of the work before anything is answered there: at each
    // AnswerSentMessages and AnswerSentMessagesNow, and as the main window shows ("shown"). Null
    // in the shipped program; the tests' builds set one that can stop the program at a step until
    // the test has asked what it wants to know there (tests/support/StepHold.cpp).
    using TStepHook = void (*)(const char* step);
    static inline TStepHook StepHook = nullptr;
    // False while AnswerSentMessages answers: no click acts then.
    bool TakesClicks() const { return !answering_; }

    // The error box for an error that no handler caught: the error's message, a stop icon and
    // the application's title. The program then goes on.
    void ShowException(const std::exception& error);

    // Runs action; an error it raises is shown in the error box instead of travelling on. Every
    // entry point of the UI layer (window procedures, handlers run at creation and showing) goes
    // through here, so no exception ever crosses a Win32 callback.
    template <class Action>
    void Guard(Action&& action) noexcept {
        try {
            action();
        } catch (const std::exception& error) {
            ShowException(error);
        } catch (...) {
            ShowUnknownException();
        }
    }

private:
    bool ProcessMessage(MSG& message);
    bool RunAfterFirstPaintPiece();
    void AnswerNow();
    std::vector<std::function<void()>> afterFirstPaint_;
    size_t nextPiece_ = 0;
    void ShowUnknownException();
    bool terminated_ = false;
    bool answering_ = false;
    DWORD lastAnswer_ = 0;
};

extern TApplication Application;
