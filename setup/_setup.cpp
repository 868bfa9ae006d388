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
// the session's own. The second start brings the first to the front and ends; one running in
// another session has no window here, and the second start just ends. The name leaves the
// payload's version out: two versions installing into one folder at once clash just the same.
// The mutex stays held until the program ends.
bool AnotherSetupRuns() {
    std::wstring name = std::wstring(L"Global\\") + kRunningSetupName;
    HANDLE mutex = CreateMutexW(nullptr, FALSE, name.c_str());
    DWORD error = GetLastError();
    if (mutex && error != ERROR_ALREADY_EXISTS) return false;
    if (mutex) CloseHandle(mutex);
    // One this start may not open was made by a start with other rights: a setup runs all the same.
    if (!mutex && error != ERROR_ACCESS_DENIED) return false;
    BringRunningSetupToFront();
    return true;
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
    if (AnotherSetupRuns()) return 0;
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
