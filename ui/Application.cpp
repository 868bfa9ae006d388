#include "ui/Application.h"

#include "ui/Control.h"
#include "ui/Form.h"

TApplication Application;

namespace {

// Takes a key or mouse message that waits; sent messages are answered meanwhile. Where none
// waits, what the windows changed since their last paint (the focus, the default button) is
// painted, as the loop would. Posted messages are not looked at: they wait for the work. A
// program that looks and finds nothing counts as waiting for input (WaitForInputIdle); Wine
// counts only a look at the thread's own messages (window -1), which this program never posts,
// so that look comes too.
bool TakeInput(MSG& message) {
    if (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE | PM_QS_INPUT | PM_QS_SENDMESSAGE)) return true;
    // Bounded: a window that leaves itself invalid would be given WM_PAINT again and again.
    for (int paints = 0; paints < 64 && PeekMessageW(&message, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE | PM_QS_PAINT);
         ++paints) {
        DispatchMessageW(&message);
    }
    PeekMessageW(&message, reinterpret_cast<HWND>(-1), 0, 0, PM_NOREMOVE);
    return false;
}

}  // namespace

void TApplication::Run(TForm& mainForm, std::vector<std::function<void()>> afterFirstPaint) {
    afterFirstPaint_ = std::move(afterFirstPaint);
    nextPiece_ = 0;
    terminated_ = false;
    mainForm.Show();
    if (StepHook) StepHook("shown");
    // The first paint, now: the window and every control in it, before the loop takes anything.
    RedrawWindow(mainForm.Handle(), nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    MSG message;
    while (!terminated_) {
        if (nextPiece_ < afterFirstPaint_.size()) {
            if (TakeInput(message)) {
                ProcessMessage(message);
                continue;
            }
            if (RunAfterFirstPaintPiece()) continue;
        }
        if (GetMessageW(&message, nullptr, 0, 0) <= 0) break;
        ProcessMessage(message);
    }
    terminated_ = true;
}

bool TApplication::RunAfterFirstPaintPiece() {
    if (nextPiece_ >= afterFirstPaint_.size() || terminated_) return false;
    std::function<void()> piece = std::move(afterFirstPaint_[nextPiece_++]);
    Guard(piece);
    return true;
}

void TApplication::FinishAfterFirstPaint() {
    while (RunAfterFirstPaintPiece()) {
    }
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
    if (GetTickCount() - lastAnswer_ < kInterval) return;
    AnswerNow();
}

void TApplication::AnswerSentMessagesNow(const char* step) {
    if (StepHook) StepHook(step);
    AnswerNow();
}

void TApplication::AnswerNow() {
    if (answering_) return;
    lastAnswer_ = GetTickCount();
    answering_ = true;
    // PeekMessage delivers the sent messages first; with PM_QS_SENDMESSAGE it looks at nothing
    // else, and PM_NOREMOVE would leave anything it found in the queue.
    MSG message;
    PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    answering_ = false;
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
