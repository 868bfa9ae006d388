// One English installation through a real installer's UI, driven like a user with the driver the
// UI tests use. Each installer is started in a fresh folder with a fresh target folder; the clock
// runs from the click that starts the installation to the state that tells the user it is done.
//
//   install_driver setup SETUP_EXE      ours, beside a t42.ini naming the target: English, Next,
//       the licence accepted; then No to the shortcuts and OK. Prints next_ms (from the Next
//       click, licence dialog included) and install_ms (from the licence's OK click), both to the
//       success text.
//   install_driver nsis INSTALLER_EXE   the NSIS peer with its Modern UI pages, the target given
//       with /D=: I Agree, then Install; then Close. Prints install_ms: from the Install click to
//       the install-files page's completed state (its Close button enabled, "Completed" shown).
#include <windows.h>

#include <cstdio>
#include <string>

#include "Driver.h"
#include "forms/ControlIds.h"

namespace {

const char kLocalesKey[] = "SOFTWARE\\Borland\\Locales";
const DWORD kInstallTimeout = 600000;

// The NSIS window: one dialog whose pages are a child dialog; its buttons are the dialog's own.
const int kNsisNext = 1;          // I Agree, Install, Close
const int kNsisPage = 1018;       // the current page
const int kNsisDirectory = 1019;  // the directory page's folder field
const int kNsisStatus = 1006;     // the install-files page's status text

double Since(LARGE_INTEGER from) {
    LARGE_INTEGER now, frequency;
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&frequency);
    return 1000.0 * static_cast<double>(now.QuadPart - from.QuadPart) / static_cast<double>(frequency.QuadPart);
}

int Fail(const char* what) {
    std::fprintf(stderr, "install_driver: %s\n", what);
    return 1;
}

// Polls tightly: the time to the completed state is what is measured.
template <class Condition>
bool Poll(Condition condition) {
    DWORD start = GetTickCount();
    while (!condition()) {
        if (GetTickCount() - start > kInstallTimeout) return false;
        Sleep(1);
    }
    return true;
}

int InstallOurs(const std::string& setupExe) {
    driver::TempDir dir("bench-install");
    const std::string target = dir / "target";
    driver::CopyFileTo(setupExe, dir / "_setup.exe");
    driver::WriteFile(dir / "t42.ini", "[T42setup]\r\npath=" + target + "\r\n");

    int status = 0;
    {
        driver::Process process(dir / "_setup.exe", dir.Path());
        HWND form = driver::WaitWindow(process, L"TForm2");
        if (!form) return Fail("no main window");
        driver::Wait(process);
        driver::Click(driver::Control(form, IDC_RG1_ITEM1));
        driver::Wait(process);
        HWND memo = driver::Control(form, IDC_M1);

        LARGE_INTEGER next, accepted;
        QueryPerformanceCounter(&next);
        driver::Click(driver::Control(form, IDC_BTNDALEJ));
        HWND licence = driver::WaitWindow(process, L"TFormLicencjaE");
        if (!licence) return Fail("no licence window");
        driver::Click(driver::Control(licence, IDC_LIC_RADIOBUTTON1));
        HWND ok = driver::Control(licence, IDC_LIC_BITBTN1);
        if (!driver::WaitFor([&] { return driver::Enabled(ok); })) return Fail("licence OK stays disabled");
        QueryPerformanceCounter(&accepted);
        driver::Click(ok);
        // The GUI thread answers only between files and once the text is set.
        std::wstring text;
        Poll([&] {
            text = driver::Text(memo);
            return text.find(L"installed successfully") != std::wstring::npos ||
                   text.find(L"Setup failed.") != std::wstring::npos;
        });
        if (text.find(L"installed successfully") == std::wstring::npos) {
            std::fprintf(stderr, "install_driver: the welcome text reads: %s\n", driver::Narrow(text).c_str());
            return Fail("no success text");
        }
        double fromNext = Since(next), fromAccept = Since(accepted);

        HWND shortcuts = driver::WaitWindow(process, L"TForm3");
        if (!shortcuts) return Fail("no shortcut dialog");
        driver::Click(driver::Control(shortcuts, IDC_F3_BITBTN2));
        HWND done = driver::Control(form, IDC_BTNOK);
        if (!driver::WaitFor([&] { return driver::Visible(done); })) return Fail("no OK button");
        driver::Click(done);
        if (!process.WaitExit(10000)) status = Fail("the setup program did not end");
        std::printf("next_ms=%.3f install_ms=%.3f\n", fromNext, fromAccept);
    }
    HKEY key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kLocalesKey, 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
        RegDeleteValueA(key, (target + "\\tekon42.exe").c_str());
        RegCloseKey(key);
    }
    return status;
}

HWND NsisPage(HWND window) { return FindWindowExW(window, nullptr, L"#32770", nullptr); }

// The control of the current page, or null.
HWND NsisControl(HWND window, int controlId) {
    HWND page = NsisPage(window);
    return page ? GetDlgItem(page, controlId) : nullptr;
}

// Waits until the page that holds the control shows.
bool WaitPage(HWND window, int controlId) {
    return driver::WaitFor([&] {
        HWND control = NsisControl(window, controlId);
        return control && driver::Visible(control);
    });
}

int InstallNsis(const std::string& installerExe) {
    driver::TempDir dir("bench-nsis");
    const std::string target = dir / "target";
    // /D= must come last and unquoted.
    driver::Process process(installerExe, dir.Path(), "/D=" + target);
    HWND window = driver::WaitWindow(process, L"#32770");
    if (!window) return Fail("no installer window");
    HWND next = GetDlgItem(window, kNsisNext);
    if (!driver::WaitFor(
            [&] { return NsisPage(window) && driver::Visible(NsisPage(window)) && driver::Enabled(next); })) {
        return Fail("no licence page");
    }
    driver::Click(next);  // I Agree
    if (!WaitPage(window, kNsisDirectory)) return Fail("no directory page");
    if (driver::Text(NsisControl(window, kNsisDirectory)) != driver::Widen(target)) {
        return Fail("the directory page shows another folder");
    }
    if (!driver::WaitFor([&] { return driver::Enabled(next); })) return Fail("Install stays disabled");

    LARGE_INTEGER install;
    QueryPerformanceCounter(&install);
    driver::Click(next);  // Install
    // The installation runs in a thread of its own; the dialog answers throughout.
    bool completed = Poll([&] {
        HWND status = NsisControl(window, kNsisStatus);
        return driver::Enabled(next) && driver::Text(next) == L"&Close" && status &&
               driver::Text(status) == L"Completed";
    });
    if (!completed) return Fail("no completed state");
    double took = Since(install);
    if (!driver::FileExists(target + "\\file.lst")) return Fail("nothing installed");

    driver::Click(next);  // Close
    if (!process.WaitExit(10000)) return Fail("the installer did not end");
    std::printf("install_ms=%.3f\n", took);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::string mode = argc == 3 ? argv[1] : "";
    if (mode == "setup") return InstallOurs(argv[2]);
    if (mode == "nsis") return InstallNsis(argv[2]);
    return Fail("usage: install_driver setup SETUP_EXE | install_driver nsis INSTALLER_EXE");
}
