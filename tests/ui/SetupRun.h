#pragma once
// One run of a real setup program, copied into a fresh folder beside its t42.ini and started from
// there, driven through an installation as a user would: language, Next, licence, shortcut
// dialog. Shared by the UI tests that need an installation or one of its modal windows.
#include <memory>
#include <string>
#include <vector>

#include "Driver.h"
#include "InstallSupport.h"
#include "forms/ControlIds.h"

namespace setuprun {

// The language of the installation that a run of this locale chooses: 0 Polish, 1 English.
inline int LanguageOfLocale() { return driver::PolishLocale() ? 0 : 1; }

class SetupRun {
public:
    explicit SetupRun(const std::string& tag) : dir_(tag) {}
    SetupRun(const SetupRun&) = delete;
    SetupRun& operator=(const SetupRun&) = delete;
    ~SetupRun() {
        process_.reset();
        if (!target_.empty()) install::DeleteUserValue(install::kLocalesKey, target_ + "\\tekon42.exe");
    }

    const driver::TempDir& Dir() const { return dir_; }
    // The target folder that t42.ini names; its locale value is removed at the end.
    void SetTarget(const std::string& target) { target_ = target; }
    const std::string& Target() const { return target_; }

    // Copies exe (by default the shipped _setup.exe) beside a t42.ini holding ini, starts it (in
    // workDir, by default its own folder) and waits for the main window; false when it did not
    // come up.
    bool Start(const std::string& ini, const std::string& exe = driver::BuildDir() + "\\_setup.exe",
               const std::string& workDir = "") {
        driver::CopyFileTo(exe, dir_ / "_setup.exe");
        driver::WriteFile(dir_ / "t42.ini", ini);
        process_ = std::make_unique<driver::Process>(dir_ / "_setup.exe", workDir.empty() ? dir_.Path() : workDir);
        form_ = driver::WaitWindow(*process_, L"TForm2");
        if (form_) driver::Wait(*process_);
        return form_ != nullptr;
    }

    driver::Process& Process() const { return *process_; }
    HWND Form() const { return form_; }
    HWND operator[](int id) const { return driver::Control(form_, id); }
    std::vector<std::wstring> M1() const { return driver::Lines((*this)[IDC_M1]); }

    void ChooseLanguage(int language) {
        driver::Click((*this)[language == 0 ? IDC_RG1_ITEM0 : IDC_RG1_ITEM1]);
        driver::Wait(*process_);
    }
    static const wchar_t* LicenceClass(int language) { return language == 0 ? L"TFormLicencja" : L"TFormLicencjaE"; }
    // Presses Next and waits for the licence dialog of the language.
    HWND PressNextForLicence(int language) {
        driver::Click((*this)[IDC_BTNDALEJ]);
        return driver::WaitWindow(*process_, LicenceClass(language));
    }
    // Accepts the agreement and presses the dialog's Next.
    static bool AcceptLicence(HWND licence) {
        driver::Click(driver::Control(licence, IDC_LIC_RADIOBUTTON1));
        if (!driver::WaitFor([&] { return driver::Enabled(driver::Control(licence, IDC_LIC_BITBTN1)); })) return false;
        driver::Click(driver::Control(licence, IDC_LIC_BITBTN1));
        return true;
    }
    // Chooses the language, presses Next and accepts the licence, as the user goes on to the
    // installation; welcome, where given, gets the welcome text as the choice left it, before
    // Next. False where the licence dialog did not come or could not be accepted.
    bool ChooseLanguageAndAccept(int language, std::vector<std::wstring>* welcome = nullptr) {
        ChooseLanguage(language);
        if (welcome) *welcome = M1();
        HWND licence = PressNextForLicence(language);
        return licence && AcceptLicence(licence);
    }
    // Waits for the shortcut dialog of a successful installation; null when none came.
    HWND WaitShortcutDialog(DWORD timeout = 60000) const { return driver::WaitWindow(*process_, L"TForm3", timeout); }
    // Answers the shortcut dialog with No and waits for the installed state (only OK left).
    bool DeclineShortcuts(HWND shortcuts) const {
        driver::Click(driver::Control(shortcuts, IDC_F3_BITBTN2));
        return driver::WaitFor([&] { return driver::Visible((*this)[IDC_BTNOK]); });
    }
    bool ShortcutDialogShown() const {
        HWND form3 = driver::FindTopWindow(*process_, L"TForm3");
        return form3 && driver::Visible(form3);
    }

private:
    driver::TempDir dir_;
    std::string target_;
    std::unique_ptr<driver::Process> process_;
    HWND form_ = nullptr;
};

}  // namespace setuprun
