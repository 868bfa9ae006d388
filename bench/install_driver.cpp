// One English installation through the real setup program, driven like a user: the setup
// program copied into a fresh folder beside a t42.ini naming a fresh target; English, Next, the
// licence accepted; then No to the shortcuts and OK. Prints the milliseconds from the Next click
// (licence dialog included) and from the licence's OK click to the success text.
// Usage: install_driver SETUP_EXE
#include <windows.h>

#include <cstdio>
#include <string>

#include "Driver.h"
#include "forms/ControlIds.h"

namespace {

const char kLocalesKey[] = "SOFTWARE\\Borland\\Locales";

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

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return Fail("usage: install_driver SETUP_EXE");
    driver::TempDir dir("bench-install");
    const std::string target = dir / "target";
    driver::CopyFileTo(argv[1], dir / "_setup.exe");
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
        // The GUI thread answers only between files and once the text is set: poll tightly.
        DWORD start = GetTickCount();
        while (driver::Text(memo).find(L"installed successfully") == std::wstring::npos) {
            if (GetTickCount() - start > 600000) return Fail("no success text");
            Sleep(1);
        }
        double fromNext = Since(next), fromAccept = Since(accepted);

        HWND shortcuts = driver::WaitWindow(process, L"TForm3");
        if (!shortcuts) return Fail("no shortcut dialog");
        driver::Click(driver::Control(shortcuts, IDC_F3_BITBTN2));
        HWND done = driver::Control(form, IDC_BTNOK);
        if (!driver::WaitFor([&] { return driver::Visible(done); })) return Fail("no OK button");
        driver::Click(done);
        if (!process.WaitExit(10000)) status = Fail("the setup program did not end");
        std::printf("next_ms=%.3f accept_ms=%.3f\n", fromNext, fromAccept);
    }
    HKEY key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kLocalesKey, 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
        RegDeleteValueA(key, (target + "\\tekon42.exe").c_str());
        RegCloseKey(key);
    }
    return status;
}
