// The setup program's entry: start-up in the designed order, the message loop, the end.
#include <windows.h>

#include <cstdlib>
#include <exception>
#include <optional>

#include "forms/LicencjaT42.h"
#include "forms/LicencjaT42e.h"
#include "forms/Unit2.h"
#include "forms/Unit3.h"
#include "tools/ProcessStart.h"
#include "tools/Scoped.h"
#include "tools/System.h"
#include "ui/Application.h"
#include "ui/MessageDialog.h"

namespace {

std::wstring ApplicationTitle() { return FileNameWithoutExt(ModuleFileName()); }

BOOL CALLBACK FindRunningSetup(HWND window, LPARAM found) {
    if (!GetPropW(window, kRunningSetupName) || !IsWindowVisible(window)) return TRUE;
    *reinterpret_cast<HWND*>(found) = window;
    return FALSE;
}

// Brings the running setup's main window, or the dialog it shows, to the front. A first start
// that seemed slow may not show its window yet: it is given a few seconds.
void BringRunningSetupToFront() {
    const DWORD kWait = 5000;  // ms
    HWND running = nullptr;
    for (DWORD start = GetTickCount(); GetTickCount() - start < kWait; Sleep(100)) {
        EnumWindows(&FindRunningSetup, reinterpret_cast<LPARAM>(&running));
        if (running) break;
    }
    if (!running) return;
    if (IsIconic(running)) ShowWindow(running, SW_RESTORE);
    SetForegroundWindow(GetLastActivePopup(running));
}

// One setup of the product at a time on the machine, as Windows Installer allows one installation
// at a time: a user who starts the setup again because the first start seemed slow would have two
// setups installing into the same folder at once, and so would two users of one PC (fast user
// switching, Remote Desktop): hence the global namespace, which all sessions share, rather than
// the session's own. Each start also holds a mutex of its session's own namespace, under a name
// of its own, which is never taken for the global one, so a second start knows where the
// running setup is: one in this session is brought to the front; one in another session has no
// window here, and the user is told why nothing starts. The name leaves the payload's version
// out: two versions installing into one folder at once clash just the same. The mutexes stay
// held until the program ends.
enum class TRunningSetup { kNone, kInThisSession, kInAnotherSession };

// A mutex of that name exists, made now or before; where this start may not open it, one with
// other rights made it.
bool MadeBefore(const std::wstring& name) {
    HANDLE mutex = CreateMutexW(nullptr, FALSE, name.c_str());
    DWORD error = GetLastError();
    if (mutex && error != ERROR_ALREADY_EXISTS) return false;  // held to the end
    if (mutex) CloseHandle(mutex);
    return mutex || error == ERROR_ACCESS_DENIED;
}

TRunningSetup RunningSetup() {
    bool inThisSession = MadeBefore(std::wstring(L"Local\\") + kRunningSetupName + L" in this session");
    if (!MadeBefore(std::wstring(L"Global\\") + kRunningSetupName)) return TRunningSetup::kNone;
    return inThisSession ? TRunningSetup::kInThisSession : TRunningSetup::kInAnotherSession;
}

// The box of a setup that runs for another user, in the language of the system, which the
// main window would have chosen first.
void SayAnotherUserRunsIt() {
    const wchar_t* const kAnotherUser[2] = {L"Instalator tego programu jest już uruchomiony przez innego użytkownika.",
                                            L"The setup of this program is already running for another user."};
    ShowErrorDialog(nullptr, kAnotherUser[GetSystemLanguage() == 1045 ? 0 : 1]);
}

}  // namespace

// The runtime's default terminate handler, replaced: the library's own writes the exception's
// type and message to stderr, which a GUI program does not have, and brings the symbol
// demangler (some 45 KiB) along. Every error of the program is shown in the application's error
// box first; this is only reached if that itself fails, and ends the program as the library's
// handler does.
namespace __gnu_cxx {
void __verbose_terminate_handler() { std::abort(); }
}  // namespace __gnu_cxx

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    PrepareProcess();
    switch (RunningSetup()) {
        case TRunningSetup::kNone:
            break;
        case TRunningSetup::kInThisSession:
            BringRunningSetupToFront();
            return 0;
        case TRunningSetup::kInAnotherSession:
            SayAnotherUserRunsIt();
            return 0;
    }
    Application.Title = ApplicationTitle();

    // Shell links need a single-threaded apartment on this thread. Nothing uses COM before the
    // first input, so it starts after the main window's first paint, and ends after the windows.
    std::optional<ScopedCom> com;
    {
        TForm2 form2;
        Form2 = &form2;
        // The user waits for the main window only: the controls it hides, COM and the three
        // dialogs are made after its first paint, in this order, one piece at a time while no
        // input waits, so the window takes a click at once; a Next that comes first has the
        // rest made then (ShowLicence). Each then lives to the end.
        std::optional<TForm3> form3;
        std::optional<TFormLicencja> formLicencja;
        std::optional<TFormLicencjaE> formLicencjaE;
        Application.Run(form2, {
                                   [&] { form2.CreateHiddenControls(); },
                                   [&] { com.emplace(); },
                                   [&] {
                                       Form3 = &form3.emplace(form2.Handle());
                                       form2.WriteShortcutTexts();  // the main window's show wrote the others
                                   },
                                   [&] { FormLicencja = &formLicencja.emplace(form2.Handle()); },
                                   [&] { FormLicencja->LoadAgreement(); },
                                   [&] { FormLicencjaE = &formLicencjaE.emplace(form2.Handle()); },
                                   [&] { FormLicencjaE->LoadAgreement(); },
                               });
    }
    return 0;
}
