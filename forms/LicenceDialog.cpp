#include "forms/LicenceDialog.h"

#include "forms/ControlIds.h"
#include "tools/Manifest.h"

namespace {

// Courier New 9 pt with the East-European character set, so the Polish letters show.
const TFontSpec kAgreementFont{L"Courier New", 12, false, false, CLR_INVALID, EASTEUROPE_CHARSET};
const int kPanelHeight = 42;

// The keys that scroll the agreement wherever the focus is: the agreement is no tab stop, and no
// control of the dialog uses them.
struct TScrollKey {
    WPARAM key;
    bool control;  // with Ctrl held
    WORD scroll;   // the scroll bar request
};
const TScrollKey kScrollKeys[] = {
    {VK_PRIOR, false, SB_PAGEUP},
    {VK_NEXT, false, SB_PAGEDOWN},
    {VK_HOME, true, SB_TOP},
    {VK_END, true, SB_BOTTOM},
};

}  // namespace

std::wstring AgreementText(const char* resource) {
    TResourceData text(OwnModule(), resource);
    std::wstring agreement = Widen(std::string(text.Data(), text.Size()), CP_UTF8);
    // Every line ends with its line break; the memo needs breaks between lines only, as CR LF.
    if (!agreement.empty() && agreement.back() == L'\n') agreement.pop_back();
    std::wstring lines;
    for (wchar_t c : agreement) {
        if (c == L'\r') continue;
        if (c == L'\n') lines += L'\r';
        lines += c;
    }
    return lines;
}

TLicenceDialog::TLicenceDialog(const TLicenceLayout& layout, HWND owner)
    : agreementResource_(layout.agreementResource) {
    CreateForm(layout.className, layout.clientWidth, layout.clientHeight, TBorderStyle::ToolWindow, owner, nullptr);
    SetText(layout.caption);

    Memo1.Create(*this, IDC_LIC_MEMO1, {0, 0, layout.clientWidth, layout.panelTop}, false, false, true);
    Memo1.SetFont(kAgreementFont);  // the system's text colour on its button face, as a read-only text

    Panel1.Create(*this, IDC_LIC_PANEL1, {0, layout.panelTop, layout.clientWidth, kPanelHeight},
                  {TBevel::Raised, TBevel::None}, L"");
    BitBtn1.Create(Panel1, IDC_LIC_BITBTN1, {layout.nextLeft, 9, 75, 25}, TBitBtnKind::Custom, layout.next,
                   L"NEXTARROW");
    BitBtn1.Default = true;
    BitBtn1.ModalResult = mrYes;
    BitBtn1.SetEnabled(false);
    DefaultButton = &BitBtn1;
    BitBtn2.Create(Panel1, IDC_LIC_BITBTN2, {layout.cancelLeft, 9, 75, 25}, TBitBtnKind::Cancel, layout.cancel);

    GroupBox1.Create(Panel1, IDC_LIC_GROUPBOX1, {4, 1, 265, 35}, L"");
    RadioButton1.Create(GroupBox1, IDC_LIC_RADIOBUTTON1, layout.accept, layout.acceptText, true);
    RadioButton2.Create(GroupBox1, IDC_LIC_RADIOBUTTON2, layout.decline, layout.declineText, false);
    RadioButton2.SetChecked(true);
    RadioButton1.OnClick = [this] { RadioButton1Click(); };
    RadioButton2.OnClick = [this] { RadioButton1Click(); };
    OnKeyPreview = [this](WPARAM key) { return ScrollAgreement(key); };
}

bool TLicenceDialog::ScrollAgreement(WPARAM key) {
    const bool control = GetKeyState(VK_CONTROL) < 0;
    for (const TScrollKey& scroll : kScrollKeys) {
        if (scroll.key != key || scroll.control != control) continue;
        SendMessageW(Memo1.Handle(), WM_VSCROLL, scroll.scroll, 0);
        return true;
    }
    return false;
}

void TLicenceDialog::RadioButton1Click() { BitBtn1.SetEnabled(RadioButton1.Checked()); }

void TLicenceDialog::LoadAgreement() {
    if (agreementLoaded_) return;
    Memo1.SetText(AgreementText(agreementResource_));
    agreementLoaded_ = true;
}

bool TLicenceDialog::Accepted() {
    LoadAgreement();
    return ShowModal() == mrYes;
}
