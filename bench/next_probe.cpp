// The Next click of the main window as the user sees it: starts the setup program beside a
// t42.ini, waits until it has settled (well after the start, as no user clicks within the first
// fraction of a second), chooses English, and times from the click on Next until the English
// licence dialog is visible, painted and answers; then cancels it and closes the setup. Prints
// next_ms. Usage: next_probe SETUP_EXE
#include <windows.h>

#include <cstdio>
#include <string>

#include "Driver.h"
#include "Painted.h"
#include "forms/ControlIds.h"

namespace {

int Fail(const char* what) {
    std::fprintf(stderr, "next_probe: %s\n", what);
    return 1;
}

double Since(LARGE_INTEGER from) {
    LARGE_INTEGER now, frequency;
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&frequency);
    return 1000.0 * static_cast<double>(now.QuadPart - from.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// Polls tightly: the moment is what is measured.
template <class Condition>
bool Poll(Condition condition) {
    for (DWORD start = GetTickCount(); GetTickCount() - start < 20000; Sleep(1)) {
        if (condition()) return true;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return Fail("usage: next_probe SETUP_EXE");
    driver::TempDir dir("bench-next");
    driver::CopyFileTo(argv[1], dir / "_setup.exe");
    driver::WriteFile(dir / "t42.ini", "[T42setup]\r\npath=" + (dir / "target") + "\r\n");

    driver::Process process(dir / "_setup.exe", dir.Path());
    HWND form = driver::WaitWindow(process, L"TForm2");
    if (!form) return Fail("no main window");
    driver::Wait(process);
    Sleep(500);
    driver::Wait(process);
    driver::Click(driver::Control(form, IDC_RG1_ITEM1));
    driver::Wait(process);

    LARGE_INTEGER next;
    QueryPerformanceCounter(&next);
    driver::Click(driver::Control(form, IDC_BTNDALEJ));
    HWND licence = nullptr;
    bool shown = Poll([&] {
        licence = driver::FindTopWindow(process, L"TFormLicencjaE");
        return licence && IsWindowVisible(licence) && Painted(licence);
    });
    DWORD_PTR ignored = 0;
    bool answered = shown && SendMessageTimeoutW(licence, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 20000, &ignored);
    double took = Since(next);
    if (!answered) return Fail("no licence dialog");

    driver::Click(driver::Control(licence, IDC_LIC_BITBTN2));
    if (!driver::WaitGone(licence)) return Fail("the licence dialog stays");
    driver::Wait(process);
    driver::Click(driver::Control(form, IDC_BTNKONIEC));
    if (!process.WaitExit(10000)) return Fail("the setup program did not end");
    std::printf("next_ms=%.3f\n", took);
    return 0;
}
