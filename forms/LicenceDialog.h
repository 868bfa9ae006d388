#pragma once
// The licence agreement dialog, one per language: the agreement in a read-only text, Next enabled
// only while "accept" is chosen, and Cancel. Each dialog keeps its choice between showings.
#include <string>

#include "ui/BitBtn.h"
#include "ui/Button.h"
#include "ui/Form.h"
#include "ui/GroupBox.h"
#include "ui/Memo.h"
#include "ui/Panel.h"

// The designed layout and texts of one language's dialog, at 96 DPI.
struct TLicenceLayout {
    const wchar_t* className;
    const wchar_t* caption;
    int clientWidth, clientHeight;
    int panelTop;  // the memo fills the window above the panel
    int nextLeft, cancelLeft;
    const wchar_t* next;
    const wchar_t* cancel;
    TBounds accept, decline;
    const wchar_t* acceptText;
    const wchar_t* declineText;
    const char* agreementResource;  // RCDATA, UTF-8 text
};

class TLicenceDialog : public TForm {
public:
    TLicenceDialog(const TLicenceLayout& layout, HWND owner);

    TMemo Memo1;
    TPanel Panel1;
    TBitBtn BitBtn1;  // Next
    TBitBtn BitBtn2;  // Cancel
    TGroupBox GroupBox1;
    TRadioButton RadioButton1;  // accept
    TRadioButton RadioButton2;  // decline

    // Shows the dialog modally; true only when it closed with Next.
    bool Accepted();
    // Puts the agreement into the memo, once: start-up does it after the main window's first
    // paint, and the first showing if that has not yet come.
    void LoadAgreement();

private:
    const char* agreementResource_;
    bool agreementLoaded_ = false;
    void RadioButton1Click();
    // Page Up, Page Down, Ctrl+Home and Ctrl+End scroll the agreement; true when key was one.
    bool ScrollAgreement(WPARAM key);
};

// The agreement text of a resource, as the memo shows it.
std::wstring AgreementText(const char* resource);
