// The installation sequence behind Next: licence, target folder, extraction, language rules,
// registry import, and the outcome in the welcome text.
#include "forms/LicencjaT42.h"
#include "forms/LicencjaT42e.h"
#include "forms/Unit2.h"
#include "forms/Unit3.h"
#include "tools/DesktopUser.h"
#include "tools/Install.h"
#include "tools/Integrity.h"
#include "tools/LanguageVariant.h"
#include "tools/Manifest.h"
#include "tools/Regedit.h"
#include "tools/System.h"
#include "tools/TargetPath.h"
#include "tools/WriteCheck.h"
#include "ui/Application.h"
#include "ui/FolderDialog.h"
#include "ui/MessageDialog.h"

namespace {

struct TInstallTexts {
    const wchar_t* folderErrorFirst;
    const wchar_t* folderErrorSecond;
    const wchar_t* unusableFolderFirst;
    const wchar_t* unusableFolderSecond;
    const wchar_t* progress;
    const wchar_t* success;
    const wchar_t* copyFailed;      // -333
    const wchar_t* variantFailed;   // -444
    const wchar_t* registryFailed;  // -222
    const wchar_t* setupFailed;
    const wchar_t* exit;
};

const TInstallTexts kTexts[2] = {
    {L"Nie udało się utworzyć katalogu: ", L". \rWybierz inny.",
     L"Nazwa folderu zawiera znaki, których zainstalowany program nie może używać: ", L". \rWybierz inny.",
     L"Kopiuje pliki do katalogu docelowego...", L"Program zainstalowano pomyślnie.",
     L"Wystąpił błąd podczas kopiowania.", L"Wystąpił błąd podczas instalowania polskiej wersji językowej.", L"",
     L"Instalacja nie powiodła się.", L"Koniec"},
    {L"Unable to create folder: ", L". \rChose another one.",
     L"The folder name contains characters that the installed program cannot use: ", L". \rChoose another one.",
     L"Copy files to target folder...", L"TEKON42 installed successfully.", L"Errors encountered during copying.",
     L"Errors encountered during installing English language version.",
     L"Errors encountered during creating registry keys.", L"Setup failed.", L"Exit"},
};

// The box for a setup file whose payload does not match its checksums, by language index.
const wchar_t* const kDamagedSetup[2] = {L"Plik instalacyjny jest uszkodzony. Pobierz go ponownie.",
                                         L"The setup file is damaged. Download it again."};

// What Windows shows beside the setup when it refuses to end the session during the installation.
const wchar_t* const kInstalling[2] = {L"Trwa instalacja. Poczekaj, aż się zakończy.",
                                       L"Setup is installing. Wait until it finishes."};

void AnswerTheSystem() { Application.AnswerSentMessages("check"); }

const wchar_t* OutcomeLine(const TInstallTexts& texts, TInstallOutcome outcome) {
    switch (outcome) {
        case TInstallOutcome::kVariantFailed:
            return texts.variantFailed;
        case TInstallOutcome::kLocaleFailed:
            return texts.registryFailed;
        default:
            return texts.copyFailed;
    }
}

}  // namespace

void TForm2::BtnDalejClick() {
    const int language = RG1.ItemIndex() == 1 ? 1 : 0;
    const TInstallTexts& texts = kTexts[language];
    if (!(language == 0 ? ShowLicence() : ShowLicenceE())) return;

    if (!TakeTarget(language)) return;
    BtnDalej.SetEnabled(false);
    RG1.SetEnabled(false);
    TInstallOutcome outcome = TInstallOutcome::kCopyFailed;
    bool intact = false, ready = false;
    {
        // Stopped halfway by the end of the session or a close, an installation would leave an
        // earlier one half overwritten. Ended all the same, everything is put back before the
        // program answers that the session may end.
        TFormHold hold(*this, kInstalling[language], StopInstallation);
        TUserRoot user = OpenDesktopUserRoot();
        // A run into this folder that was killed is undone first: its journal names what it changed.
        if (!Target.empty()) RecoverInterruptedInstallation(Target, user.Get(), kLocalesKey);
        // A damaged setup file would install a broken application: it is refused before the
        // target folder is even made, so it leaves no trace. It ends as a failed copy.
        intact = PayloadIntact(AnswerTheSystem);
        TInstallPlan plan;
        ready = intact && ReadyToWrite(language, user.Get(), plan);
        if (ready && Target.empty()) {
            outcome = TInstallOutcome::kFolderFailed;  // the folder error says so
        } else if (ready) {
            TInstallCallbacks callbacks;
            callbacks.start = [this, &texts](int files) {
                ShowStatus(texts.progress);
                G1.SetVisible(true);
                G1.SetProgress(0);
                G1.SetMaxValue(files);
            };
            callbacks.fileDone = [this] { G1.SetProgress(G1.Progress() + 1); };
            callbacks.answer = [](const char* step) { Application.AnswerSentMessages(step); };
            outcome = RunInstallation(plan, callbacks);
        }
    }
    // Ended during the checks or the installation: what was written is back as it stood, and
    // the program ends with the session.
    if (SessionEnded()) {
        Application.Terminate();
        return;
    }
    if (!intact) {
        ShowErrorDialog(Handle(), kDamagedSetup[language]);
        ShowStatus(texts.progress);
        G1.SetVisible(true);
    } else if (!ready || outcome == TInstallOutcome::kFolderFailed) {
        // Nothing was written: the user may free room, close the programs or choose another folder.
        if (outcome == TInstallOutcome::kFolderFailed) {
            ShowErrorDialog(Handle(), texts.folderErrorFirst + Widen(Target) + texts.folderErrorSecond);
        }
        BtnDalej.SetEnabled(true);
        RG1.SetEnabled(true);
        return;
    }

    if (intact && outcome == TInstallOutcome::kSucceeded) {
        ImportRegistryFile();
        ShowStatus(texts.success);
        // The text is painted as it is set; whoever asks (a screen reader) has it too before the
        // shortcut dialog opens over the window, which takes some milliseconds to show.
        Application.AnswerSentMessagesNow("outcome");
        Form3->ShowModal();
        BtnDalej.SetEnabled(false);
        Button1.SetEnabled(false);
        BtnKoniec.SetVisible(false);
        BtnOK.SetVisible(true);
    } else {
        if (intact && !G1.Visible()) {
            ShowStatus(texts.progress);  // the copy failed before its first file
            G1.SetVisible(true);
        }
        M1.Lines.Add(OutcomeLine(texts, outcome));
        M1.Lines.Add(texts.setupFailed);
        BtnDalej.SetEnabled(false);
        Button1.SetEnabled(false);
        BtnKoniec.SetText(texts.exit);
    }
}

// The folder as it stands at Next is the one installed to: the edit still answers messages sent
// to it while the files are written, and a text set then must not move the language rules or
// the links elsewhere. It is taken once, here (see TakeTargetFolder), so the locale value is
// named as the installed program's own path is, and Edit1 shows it so. A name that no folder can
// have gets the folder error box, naming it as the user gave it; one that the system code page
// cannot hold exactly is refused, as the files, the locale value and the links are written in
// that code page and would name another folder. Both before anything is made. False when refused;
// the user can choose another folder, as after the folder error.
bool TForm2::TakeTarget(int language) {
    const std::wstring given = Edit1.Text();
    TTargetFolder target = TakeTargetFolder(given);
    if (target.outcome == TTargetFolder::kCannotBeMade) {
        const TInstallTexts& texts = kTexts[language == 1 ? 1 : 0];
        ShowErrorDialog(Handle(), texts.folderErrorFirst + given + texts.folderErrorSecond);
        return false;
    }
    // Usually the field holds the folder as taken already; a text set again costs the edit's
    // layout, its scrolling to the end and its tip.
    if (given != target.folder) Edit1.SetText(target.folder);
    if (target.outcome == TTargetFolder::kNotInCodePage) {
        RefuseFolder(Handle(), target.folder, language);
        return false;
    }
    Target = target.exact;
    return true;
}

// The box for a folder that the system code page cannot hold, over owner (the main window or the
// folder dialog), in the language chosen.
void TForm2::RefuseFolder(HWND owner, const std::wstring& folder, int language) {
    const TInstallTexts& texts = kTexts[language == 1 ? 1 : 0];
    ShowErrorDialog(owner, texts.unusableFolderFirst + folder + texts.unusableFolderSecond);
}

// The installation is planned and checked whole before anything is written: a path too long for
// the installed application, too little room, or a file that cannot be replaced or deleted. The
// user may close the programs or free the files and retry; false when the installation is not to
// begin, with plan as it was last made.
bool TForm2::ReadyToWrite(int language, HKEY userRoot, TInstallPlan& plan) {
    if (Target.empty()) return true;   // the folder error says so
    if (SessionEnded()) return false;  // during the payload check
    for (;;) {
        plan = PlanInstallation(OwnModule(), Target, language, userRoot, kLocalesKey, AnswerTheSystem);
        if (SessionEnded()) return false;
        TWriteCheck check = CheckPlan(plan);
        if (check.outcome == TWriteCheck::kReady) return true;
        // Nothing is written while the box waits: the session may end and the window close.
        Release();
        bool retry = false;
        if (check.outcome == TWriteCheck::kNoRoom || check.outcome == TWriteCheck::kTooLong) {
            ShowErrorDialog(Handle(), WriteCheckText(check, language));
        } else {
            retry = ShowRetryDialog(Handle(), WriteCheckText(check, language));
        }
        Hold(kInstalling[language], StopInstallation);
        if (!retry) return false;
        // What an earlier run left may be free now.
        RecoverInterruptedInstallation(Target, userRoot, kLocalesKey);
    }
}

// Replaces the welcome text with four blank lines and one status line.
void TForm2::ShowStatus(const wchar_t* line) { M1.Lines.Assign({L" ", L" ", L" ", L" ", line}); }

// Imports the configured registry file silently with the system's registry editor, started by
// its full path: never a regedit.exe planted in the current folder.
void TForm2::ImportRegistryFile() {
    if (RegFile.empty()) return;
    StartRegistryImport(Handle(), Widen(SystemProgramPath("regedit.exe")), RegFile, RunShell);
}
