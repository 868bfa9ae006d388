#pragma once
// The real _setup.exe started from a fresh folder, with its main window found; shared by the
// main window tests.
#include <memory>
#include <string>

#include "Driver.h"

namespace mainwindow {

struct RunningSetup {
    std::unique_ptr<driver::TempDir> dir;
    std::unique_ptr<driver::Process> process;
    HWND form = nullptr;   // TForm2
    HWND form3 = nullptr;  // TForm3, hidden

    HWND operator[](int id) const { return driver::Control(id >= 300 ? form3 : form, id); }
};

// Copies _setup.exe into a fresh folder (no t42.ini), starts it and waits for the main window.
inline RunningSetup Start(const std::string& tag) {
    RunningSetup setup;
    setup.dir = std::make_unique<driver::TempDir>(tag);
    driver::CopyFileTo(driver::BuildDir() + "\\_setup.exe", *setup.dir / "_setup.exe");
    setup.process = std::make_unique<driver::Process>(*setup.dir / "_setup.exe", setup.dir->Path());
    setup.form = driver::WaitWindow(*setup.process, L"TForm2");
    if (setup.form) {
        driver::Wait(*setup.process);
        setup.form3 = driver::FindTopWindow(*setup.process, L"TForm3");
    }
    return setup;
}

}  // namespace mainwindow
