// A default English installation through the real setup program, as a user would do it, with a
// screenshot of every step: what "make run" shows on a machine without a display.
// Usage: walkthrough SETUP_EXE SCREENSHOT_DIR
#include <windows.h>

#include <cstdio>
#include <string>

#include "Driver.h"
#include "forms/ControlIds.h"

namespace {

int step = 0;

void Shot(HWND window, const char* name) {
    char file[64];
    std::snprintf(file, sizeof(file), "%02d-%s.png", ++step, name);
    std::string path = driver::Env("WALK_DIR") + "\\" + file;
    Sleep(200);  // let the last repaint reach the screen
    std::printf("step %d: %s%s\n", step, file, driver::Screenshot(window, path) ? "" : " (no screenshot)");
}

int Fail(const char* what) {
    std::printf("walkthrough stopped: %s\n", what);
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) return Fail("usage: walkthrough SETUP_EXE SCREENSHOT_DIR");
    SetEnvironmentVariableA("WALK_DIR", argv[2]);
    std::string exe = argv[1];
    driver::Process setup(exe, exe.substr(0, exe.find_last_of('\\')));
    HWND form = driver::WaitWindow(setup, L"TForm2");
    if (!form) return Fail("no main window");
    driver::Wait(setup);
    Shot(form, "welcome");

    driver::Click(driver::Control(form, IDC_RG1_ITEM1));
    driver::Wait(setup);
    Shot(form, "english");

    driver::Click(driver::Control(form, IDC_BTNDALEJ));
    HWND licence = driver::WaitWindow(setup, L"TFormLicencjaE");
    if (!licence) return Fail("no licence dialog");
    Shot(licence, "licence");
    driver::Click(driver::Control(licence, IDC_LIC_RADIOBUTTON1));
    driver::WaitFor([&] { return driver::Enabled(driver::Control(licence, IDC_LIC_BITBTN1)); });
    Shot(licence, "licence-accepted");
    driver::Click(driver::Control(licence, IDC_LIC_BITBTN1));

    HWND shortcuts = driver::WaitWindow(setup, L"TForm3", 60000);
    if (!shortcuts) {
        Shot(form, "failed");
        std::printf("result: %s\n", driver::Narrow(driver::Lines(driver::Control(form, IDC_M1)).back()).c_str());
        return Fail("no shortcut dialog: the installation failed");
    }
    Shot(form, "copied");
    Shot(shortcuts, "shortcuts");
    driver::Click(driver::Control(shortcuts, IDC_F3_BITBTN1));
    driver::WaitFor([&] { return driver::Visible(driver::Control(form, IDC_BTNOK)); });
    Shot(form, "installed");

    std::printf("result: %s\n", driver::Narrow(driver::Lines(driver::Control(form, IDC_M1)).back()).c_str());
    driver::Click(driver::Control(form, IDC_BTNOK));
    return setup.WaitExit(10000) ? 0 : Fail("the setup program did not close");
}
