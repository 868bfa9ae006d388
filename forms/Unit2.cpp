#include "forms/Unit2.h"

#include <vector>

#include "forms/ControlIds.h"
#include "forms/Unit3.h"
#include "tools/Config.h"
#include "tools/Manifest.h"
#include "tools/System.h"
#include "tools/TargetPath.h"
#include "ui/Application.h"

const wchar_t kRunningSetupName[] = L"Vemar TEKON42 setup";
std::string SetupVersion = "_________";
TForm2* Form2 = nullptr;

namespace {

const COLORREF kYellow = RGB(244, 221, 53);
const COLORREF kBlue = RGB(0, 0, 255);
const TFontSpec kLabelFont{L"Comic Sans MS", 27, true, true, kBlue};
const TFontSpec kWelcomeFont{L"MS Sans Serif", 13, true, false, kBlue};
const TFontSpec kGaugeFont{L"MS Sans Serif", 11, true, false, RGB(255, 255, 255)};

}  // namespace

TForm2::TForm2() {
    Build();
    Application.Guard([this] { FormCreate(); });
}

TForm2::~TForm2() { RemovePropW(Handle(), kRunningSetupName); }

// The designed layout at 96 DPI: placements within the parent's client area, in creation (and
// so tab) order.
void TForm2::Build() {
    CreateForm(L"TForm2", 492, 273, TBorderStyle::Single, nullptr, LoadIconW(GetModuleHandleW(nullptr), L"MAINICON"));
    SetText(L"Tekon42 setup");
    // A second start of the setup finds this window by the property and brings it to the front.
    SetPropW(Handle(), kRunningSetupName, Handle());

    Panel4.Create(*this, IDC_PANEL4, {0, 0, 492, 230}, {TBevel::None, TBevel::None}, L"");
    Panel1.Create(Panel4, IDC_PANEL1, {0, 0, 201, 230}, {TBevel::Lowered, TBevel::None, 2, kYellow}, L"TEKON42");
    Image1.Create(Panel1, IDC_IMAGE1, {2, 2, 197, 187});
    Image1.LoadPicture(L"IMAGE1");
    Label1.Create(Panel1, IDC_LABEL1, {2, 189, 197, 39}, TAlignment::Center, true, L"TEKON42");
    Label1.SetFont(kLabelFont);
    Label1.SetColor(kYellow);

    Panel2.Create(Panel4, IDC_PANEL2, {201, 0, 291, 230}, {TBevel::Lowered, TBevel::None}, L"Panel2");
    M1.Create(Panel2, IDC_M1, {1, 1, 289, 129}, true, false);
    // The welcome text is the language's, which the show writes before the window shows.
    M1.SetFont(kWelcomeFont);  // on the system's button face
    Panel3.Create(Panel2, IDC_PANEL3, {1, 181, 289, 48}, {TBevel::None, TBevel::Lowered}, L"Panel3");
    GroupBox1.Create(Panel3, IDC_GROUPBOX1, {1, 3, 287, 44}, L"Folder docelowy:");
    Button1.Create(GroupBox1, IDC_BUTTON1, {200, 13, 78, 25}, L"Zmień...");
    Button1.OnClick = [this] { Button1Click(); };
    Edit1.Create(GroupBox1, IDC_EDIT1, {5, 16, 192, 21}, false);
    Edit1.ShowEnd();  // the product's folder, at the end of the path
    Edit1.SetText(L"c:\\Program Files\\Vemar\\Tekon42");
    RG1.Create(Panel2, IDC_RG1, {1, 144, 289, 37}, L"Wersja językowa:", {L"Polska", L"English"}, 2, IDC_RG1_ITEM0);
    RG1.SetItemIndex(0);
    RG1.OnClick = [this] { RG1Click(); };

    Panel5.Create(*this, IDC_PANEL5, {0, 230, 492, 43}, {TBevel::Raised, TBevel::Lowered}, L"");
    BtnDalej.Create(Panel5, IDC_BTNDALEJ, {313, 8, 78, 26}, TBitBtnKind::Custom, L"Dalej", L"NEXTARROW");
    BtnDalej.OnClick = [this] { BtnDalejClick(); };
    BtnDalej.Default = true;
    DefaultButton = &BtnDalej;
    BtnKoniec.Create(Panel5, IDC_BTNKONIEC, {404, 8, 78, 26}, TBitBtnKind::Cancel, L"Anuluj");
    BtnKoniec.OnClick = [this] { BtnKoniecClick(); };

    OnShow = [this] { FormShow(); };
}

// The gauge and the OK button stay hidden until the installation shows them, so the first paint
// does not wait for them. Each is the last child of its panel, and so takes its designed place
// in the panel's order when it is made after the others.
void TForm2::CreateHiddenControls() {
    G1.Create(Panel2, IDC_G1, {1, 130, 289, 14}, false);
    G1.SetFont(kGaugeFont);  // on the system's active-caption colour and button face
    BtnOK.Create(Panel5, IDC_BTNOK, {404, 8, 78, 26}, TBitBtnKind::OK, L"OK", nullptr, false);
    BtnOK.OnClick = [this] { BtnOKClick(); };
    Edit1.AddTip();  // the whole target, where the field shows only its end
}

// The setup's own folder, t42.ini and the registry file go through the wide API: the system code
// page may not hold the folder's name ("Instalator Żółw" under an English system), and its path
// may be longer than MAX_PATH. The target folder stays in the system code page.
void TForm2::FormCreate() {
    std::wstring exe = ModuleFileName();
    std::wstring folder = exe.substr(0, exe.find_last_of(L"\\:") + 1);

    TSetupConfig config = ReadSetupConfig(folder);
    // A relative folder means one beside the setup: the working folder of an elevated program is
    // not the one its user started it from. Its variables are the setup's environment's, as a
    // technician writes "%ProgramFiles%\Vemar\Tekon42".
    Edit1.SetText(ConfiguredTarget(config.path, folder));
    RegFile = config.regFile;
    // Read wide, so a folder that the system code page cannot hold is refused at Next as any
    // target is, not best-fit mapped to another folder.
    if (Edit1.Text().empty()) Edit1.SetText(GetProgramFilesDir() + L"\\Vemar\\Tekon42");
    SetText(FileNameWithoutExt(exe));

    TStringList manifest;
    LoadManifest("file_lst", manifest);
    SetupVersion = manifest.Strings(manifest.Count() - 1);
}

// Setting a different index clicks the group, and its click runs RG1Click; running it a second
// time here would only write the same texts again (a few milliseconds of the start-up under
// Wine). An index that stays as it is clicks nothing, so then the handler runs here.
void TForm2::FormShow() {
    int index = GetSystemLanguage() == 1045 ? 0 : 1;
    bool clicks = RG1.ItemIndex() != index;
    RG1.SetItemIndex(index);
    if (!clicks) RG1Click();
}

namespace {

struct TLanguageTexts {
    const wchar_t* welcome[7];  // the welcome lines before the version line; null ends them early
    const wchar_t* version;
    const wchar_t* group;
    const wchar_t* items[2];
    const wchar_t* folderBox;
    const wchar_t* browse;
    const wchar_t* next;
    const wchar_t* cancel;
    // The shortcut dialog.
    const wchar_t* shortcuts;
    const wchar_t* shortcutBox;
    const wchar_t* desktop;
    const wchar_t* startMenu;
    const wchar_t* yes;
    const wchar_t* no;
};

const TLanguageTexts kTexts[2] = {
    {{L"Witamy w programie instalacyjnym", L"oprogramowania serwisowego", L"central alarmowych  ",
      L"Vemar KP1, KP2, KP3", L"TEKON42.EXE", nullptr},
     L"wersja ",
     L"Wersja językowa:",
     {L"polska", L"angielska"},
     L"Folder docelowy:",
     L"Przeglądaj...",
     L"Dalej",
     L"Anuluj",
     L"Skróty",
     L"Utwórz skrót do programu:",
     L"na Pulpicie",
     L"w Menu Start",
     L"Tak",
     L"Nie"},
    {{L" ", L"This will install service software", L"of security system control panels", L"Vemar KP1, KP2, KP3",
      L"TEKON42.EXE", L" ", nullptr},
     L"version ",
     L"Language version:",
     {L"Polish", L"English"},
     L"Target folder:",
     L"Browse...",
     L"Next",
     L"Cancel",
     L"Shorcut",
     L"Create shortcut:",
     L"Desktop",
     L"Start Menu",
     L"Yes",
     L"No"},
};

// Writes text where the control does not show it already: the show writes the language's texts
// over the designed ones, most of which are the same in Polish, and each write repaints.
void WriteText(TControl& control, const wchar_t* text) {
    if (control.Text() != text) control.SetText(text);
}

}  // namespace

// Writes every text of the chosen language into this window and the shortcut dialog; changes
// no enabled or visible state.
void TForm2::RG1Click() {
    int index = RG1.ItemIndex();
    if (index < 0 || index > 1) return;
    const TLanguageTexts& texts = kTexts[index];

    std::vector<std::wstring> welcome;
    for (const wchar_t* line : texts.welcome) {
        if (!line) break;
        welcome.emplace_back(line);
    }
    welcome.push_back(texts.version + Widen(SetupVersion));
    M1.Lines.Assign(welcome);

    WriteText(RG1, texts.group);
    WriteText(RG1.Item(0), texts.items[0]);
    WriteText(RG1.Item(1), texts.items[1]);
    WriteText(GroupBox1, texts.folderBox);
    WriteText(Button1, texts.browse);
    WriteText(BtnDalej, texts.next);
    WriteText(BtnKoniec, texts.cancel);

    // The shortcut dialog is made after the main window's first paint, which shows the
    // language first: start-up writes its texts then.
    if (Form3) WriteShortcutTexts();
}

void TForm2::WriteShortcutTexts() {
    int index = RG1.ItemIndex();
    if (index < 0 || index > 1) return;
    const TLanguageTexts& texts = kTexts[index];
    Form3->SetText(texts.shortcuts);
    Form3->GroupBox1.SetText(texts.shortcutBox);
    Form3->CheckBox1.SetText(texts.desktop);
    Form3->CheckBox2.SetText(texts.startMenu);
    Form3->BitBtn1.SetText(texts.yes);
    Form3->BitBtn2.SetText(texts.no);
}

// Closing the main window ends the program.
void TForm2::BtnOKClick() { Close(); }

void TForm2::BtnKoniecClick() { Close(); }
