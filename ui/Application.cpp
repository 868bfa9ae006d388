#include "ui/Application.h"

#include "ui/Control.h"
#include "ui/Form.h"

TApplication Application;

void TApplication::Run(TForm& mainForm, const std::function<void()>& afterFirstPaint) {
    // Posted before the window shows: no message that another program posts once it sees the
    // window can come before it, and every message loop takes it before any input. The main
    // window's procedure runs it, whichever loop (an error box's too) takes it.
    afterFirstPaint_ = afterFirstPaint;
    if (afterFirstPaint_) PostMessageW(mainForm.Handle(), kAfterFirstPaint, 0, 0);
    mainForm.Show();
    if (StepHook) StepHook("shown");
    // The first paint, now: the window and every control in it, before the loop takes anything.
    RedrawWindow(mainForm.Handle(), nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    MSG message;
    while (!terminated_ && GetMessageW(&message, nullptr, 0, 0) > 0) {
        ProcessMessage(message);
    }
    terminated_ = true;
}

void TApplication::ModalLoop(TForm& form) {
    MSG message;
    while (form.ModalResult == mrNone && !terminated_) {
        BOOL got = GetMessageW(&message, nullptr, 0, 0);
        if (got <= 0) {
            // WM_QUIT belongs to the outer loop: leave this one and let it see the message again.
            terminated_ = true;
            PostQuitMessage(static_cast<int>(message.wParam));
            break;
        }
        ProcessMessage(message);
    }
}

void TApplication::AnswerSentMessages(const char* step) {
    if (StepHook) StepHook(step);
    const DWORD kInterval = 100;  // ms; Windows takes a window for hung after 5 s
    DWORD now = GetTickCount();
    if (answering_ || now - lastAnswer_ < kInterval) return;
    lastAnswer_ = now;
    answering_ = true;
    // PeekMessage delivers the sent messages first; with PM_QS_SENDMESSAGE it looks at nothing
    // else, and PM_NOREMOVE would leave anything it found in the queue.
    MSG message;
    PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    answering_ = false;
}

void TApplication::RunAfterFirstPaint() {
    if (!afterFirstPaint_) return;
    std::function<void()> action = std::move(afterFirstPaint_);
    afterFirstPaint_ = nullptr;
    Guard(action);
}

void TApplication::Terminate() {
    terminated_ = true;
    PostQuitMessage(0);
}

bool TApplication::ProcessMessage(MSG& message) {
    TForm* form = TForm::FormOf(message.hwnd);
    if (form && message.message == WM_KEYDOWN && form->DialogKey(message.wParam)) return true;
    // Tab, arrow keys between radio buttons and Alt+letter accelerators, as in a dialog.
    if (form && IsDialogMessageW(form->Handle(), &message)) return true;
    TranslateMessage(&message);
    DispatchMessageW(&message);
    return true;
}

// Error messages are in the system code page, like the paths they name.
void TApplication::ShowException(const std::exception& error) {
    MessageBoxW(GetActiveWindow(), Widen(error.what()).c_str(), Title.c_str(), MB_OK | MB_ICONSTOP);
}

void TApplication::ShowUnknownException() {
    MessageBoxW(GetActiveWindow(), L"Unknown error", Title.c_str(), MB_OK | MB_ICONSTOP);
}
