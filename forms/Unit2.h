#pragma once
// The main window: the welcome page, the language choice, the target folder and Next.
#include <string>

#include "tools/Install.h"
#include "ui/BitBtn.h"
#include "ui/Button.h"
#include "ui/Edit.h"
#include "ui/Form.h"
#include "ui/Gauge.h"
#include "ui/GroupBox.h"
#include "ui/Image.h"
#include "ui/Label.h"
#include "ui/Memo.h"
#include "ui/Panel.h"
#include "ui/RadioGroup.h"

class TForm2 : public TForm {
public:
    TForm2();
    ~TForm2() override;

    TPanel Panel4;
    TPanel Panel1;
    TImage Image1;
    TLabel Label1;
    TPanel Panel2;
    TGauge G1;
    TMemo M1;  // the welcome text, and the progress and outcome of the installation
    TPanel Panel3;
    TGroupBox GroupBox1;
    TButton Button1;
    TEdit Edit1;      // the target folder
    TRadioGroup RG1;  // the language index: 0 Polish, 1 English
    TPanel Panel5;
    TBitBtn BtnDalej;
    TBitBtn BtnKoniec;
    TBitBtn BtnOK;

    // The absolute path of the registry file that a successful installation imports, or "".
    std::wstring RegFile;
    // The target folder as it stood when Next was pressed, made canonical (see CanonicalFolder):
    // the one installed to, named by the locale value and linked.
    std::string Target;

    // Makes the gauge and the OK button, which are hidden at start; before any input.
    void CreateHiddenControls();
    // Writes the shortcut dialog's texts in the language chosen now, as the language switch does.
    void WriteShortcutTexts();

private:
    void Build();
    void FormCreate();
    void FormShow();
    void RG1Click();
    void Button1Click();
    void BtnDalejClick();
    bool TakeTarget(int language);
    void RefuseFolder(HWND owner, const std::wstring& folder, int language);
    bool ReadyToWrite(int language, HKEY userRoot, TInstallPlan& plan);
    void ShowStatus(const wchar_t* line);
    void ImportRegistryFile();
    void BtnOKClick();
    void BtnKoniecClick();
};

// The name of the product's running setup: its main window carries a window property of this name,
// and the session-wide mutex that keeps a second start from running is named after it.
extern const wchar_t kRunningSetupName[];

// The payload's version: the manifest's last line once the main window has been created.
extern std::string SetupVersion;

extern TForm2* Form2;
