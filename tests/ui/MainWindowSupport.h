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

// The system DPI of the prefix, set for the programs started while it lives; the old value comes
// back at the end. The two UI runs of a prefix take turns (one desktop), so only the run of one
// locale changes it, and it is put back as soon as the program has read it.
class SystemDpi {
public:
    explicit SystemDpi(DWORD dpi) {
        RegCreateKeyExW(HKEY_CURRENT_USER, L"Control Panel\\Desktop", 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr,
                        &key_, nullptr);
        DWORD size = sizeof(old_);
        had_ = RegQueryValueExW(key_, L"LogPixels", nullptr, nullptr, reinterpret_cast<BYTE*>(&old_), &size) ==
               ERROR_SUCCESS;
        RegSetValueExW(key_, L"LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dpi), sizeof(dpi));
    }
    SystemDpi(const SystemDpi&) = delete;
    SystemDpi& operator=(const SystemDpi&) = delete;
    ~SystemDpi() { Restore(); }
    void Restore() {
        if (!key_) return;
        if (had_) {
            RegSetValueExW(key_, L"LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&old_), sizeof(old_));
        } else {
            RegDeleteValueW(key_, L"LogPixels");
        }
        RegCloseKey(key_);
        key_ = nullptr;
    }

private:
    HKEY key_ = nullptr;
    DWORD old_ = 96;
    bool had_ = false;
};

}  // namespace mainwindow
