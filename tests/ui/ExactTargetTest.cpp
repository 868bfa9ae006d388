// The target folder as the installation uses it: one exact string, made canonical at Next, that
// names the files, the locale value and the links as the installed program's own path is
// named; a folder the system code page cannot hold is refused before anything is made.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "../unit/ExtractSupport.h"
#include "ContrastSupport.h"
#include "Driver.h"
#include "InstallSupport.h"
#include "ScreenPixels.h"
#include "SetupRun.h"
#include "WidePaths.h"
#include "forms/ControlIds.h"
#include "ui/FolderDialog.h"

namespace {

using setuprun::SetupRun;

bool WideDirExists(const std::wstring& path) {
    DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool WideFileExists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::string Utf8(const std::wstring& text) { return driver::Narrow(text, CP_UTF8); }

// t42.ini in UTF-8, as an editor saves it, naming folder.
std::string IniNaming(const std::wstring& folder) { return "\xEF\xBB\xBF[T42setup]\r\npath=" + Utf8(folder) + "\r\n"; }

// Next, with the licence of the language accepted (its state is kept between showings).
bool NextAndAccept(SetupRun& run, int language) {
    HWND licence = run.PressNextForLicence(language);
    if (!licence) return false;
    HWND next = driver::Control(licence, IDC_LIC_BITBTN1);
    if (driver::Enabled(next)) {
        driver::Click(next);
        return true;
    }
    return SetupRun::AcceptLicence(licence);
}

// Runs the installed program by its own path and asks it which language it came up in.
std::string InstalledLanguage(const std::string& target, const std::string& report) {
    DeleteFileA(report.c_str());
    std::string folder = target.back() == '\\' ? target : target + "\\";
    driver::Process application(folder + "tekon42.exe", target, "/language \"" + report + "\"");
    EXPECT_TRUE(application.WaitExit(20000));
    return driver::FileExists(report) ? driver::ReadFile(report) : "<no report>";
}

// The box of a refused folder, in each language of the installation.
const wchar_t* const kUnusableFirst[2] = {
    L"Nazwa folderu zawiera znaki, których zainstalowany program nie może używać: ",
    L"The folder name contains characters that the installed program cannot use: "};
const wchar_t* const kUnusableSecond[2] = {L". \rWybierz inny.", L". \rChoose another one."};

// Under code page 1252 (en) "ł" has no form, under 1250 (pl) "Å" has none; "ó" both have.
std::wstring RefusedName() { return driver::PolishLocale() ? L"Ålesund T42" : L"Zażółć lać"; }
std::wstring AcceptedName() { return driver::PolishLocale() ? L"Zażółć lać" : L"Zólc"; }

class UnusableFolder : public ::testing::TestWithParam<int> {};

TEST_P(UnusableFolder, IsRefusedBeforeAnythingIsMadeThenAnotherFolderInstalls) {
    const int language = GetParam();
    SetupRun run("unusable");
    const std::wstring parent = driver::Widen(run.Dir() / "Programy");
    const std::wstring refused = parent + L"\\" + RefusedName();
    ASSERT_TRUE(run.Start(IniNaming(refused)));
    ASSERT_EQ(driver::Text(run[IDC_EDIT1]), refused) << "t42.ini is read as written";
    run.ChooseLanguage(language);
    std::vector<std::wstring> welcome = run.M1();
    ASSERT_TRUE(NextAndAccept(run, language));

    HWND box = driver::WaitDialog(run.Process(), L"#32770", L"Błąd");
    ASSERT_NE(box, nullptr) << "an error box titled Błąd in either language";
    std::wstring expected = kUnusableFirst[language] + refused + kUnusableSecond[language];
    EXPECT_NE(driver::ControlByText(box, L"Static", expected), nullptr) << "the box names the folder as it is";
    driver::Screenshot(box, driver::ArtifactsDir() + "\\unusable-folder-" + driver::Env("T42_LANG") + "locale-" +
                                (language ? "en" : "pl") + ".png");
    driver::Click(driver::Control(box, IDOK));
    ASSERT_TRUE(driver::WaitGone(box));
    driver::Wait(run.Process());

    EXPECT_FALSE(WideDirExists(parent)) << "nothing is made, not even the parent";
    EXPECT_EQ(run.M1(), welcome);
    EXPECT_FALSE(driver::Visible(run[IDC_G1]));
    EXPECT_TRUE(driver::Enabled(run[IDC_BTNDALEJ]));
    EXPECT_TRUE(driver::Enabled(run[IDC_RG1_ITEM0]));
    EXPECT_TRUE(driver::Enabled(run[IDC_BUTTON1]));
    EXPECT_EQ(driver::Text(run[IDC_EDIT1]), refused);

    // A name the code page holds, with letters beyond ASCII, installs in the same run.
    const std::wstring accepted = parent + L"\\" + AcceptedName();
    run.SetTarget(driver::Narrow(accepted));
    SendMessageW(run[IDC_EDIT1], WM_SETTEXT, 0, reinterpret_cast<LPARAM>(accepted.c_str()));
    ASSERT_TRUE(NextAndAccept(run, language));
    HWND shortcuts = run.WaitShortcutDialog();
    ASSERT_NE(shortcuts, nullptr) << "the shortcut dialog follows a successful installation";
    ASSERT_TRUE(run.DeclineShortcuts(shortcuts));
    EXPECT_TRUE(WideFileExists(accepted + L"\\tekon42.exe"));
    EXPECT_FALSE(WideDirExists(refused));
}

INSTANTIATE_TEST_SUITE_P(Languages, UnusableFolder, ::testing::Values(0, 1),
                         [](const auto& info) { return info.param == 0 ? "Polish" : "English"; });

// English installations whose folder is written otherwise than the system names it: the value
// that makes the installed program come up in English, and the links, must name the folder as the
// program's own path is named, and the files must be there.
struct TargetCase {
    const char* name;
    // The folder as t42.ini gives it, from the setup's folder (which the run's working folder is
    // not), and the folder it names, as the system names it.
    std::function<std::string(const std::string& setup)> given;
    std::function<std::string(const std::string& setup)> canonical;
};

std::string ShortName(const std::string& path) {
    char buffer[MAX_PATH];
    DWORD length = GetShortPathNameA(path.c_str(), buffer, MAX_PATH);
    return length > 0 && length < MAX_PATH ? std::string(buffer, length) : "<no short name>";
}

std::string Slashed(std::string path) {
    for (char& c : path) c = c == '\\' ? '/' : c;
    return path;
}

// Variables of the test's environment, which the setup it starts inherits.
const char kDirVariable[] = "T42_EXACT_DIR";
const char kPartVariable[] = "T42_EXACT_PART";

const TargetCase kTargetCases[] = {
    {"TrailingSeparator", [](const std::string& s) { return s + "\\C T42\\"; },
     [](const std::string& s) { return s + "\\C T42"; }},
    {"ForwardSlashes", [](const std::string& s) { return Slashed(s + "\\Vemar\\T42"); },
     [](const std::string& s) { return s + "\\Vemar\\T42"; }},
    {"DotsAndADoubledSeparator", [](const std::string& s) { return s + "\\x\\..\\.\\\\T42"; },
     [](const std::string& s) { return s + "\\T42"; }},
    {"ShortName",
     [](const std::string& s) {
         CreateDirectoryA((s + "\\Folder programu T42").c_str(), nullptr);
         return ShortName(s + "\\Folder programu T42") + "\\Nowy";
     },
     [](const std::string& s) { return s + "\\Folder programu T42\\Nowy"; }},
    {"Relative", [](const std::string&) { return std::string("Obok instalatora\\T42"); },
     [](const std::string& s) { return s + "\\Obok instalatora\\T42"; }},
    {"ExtendedLengthPrefix", [](const std::string& s) { return "\\\\?\\" + s + "\\T42x"; },
     [](const std::string& s) { return s + "\\T42x"; }},
    {"DevicePrefix", [](const std::string& s) { return "\\\\.\\" + s + "\\T42x\\"; },
     [](const std::string& s) { return s + "\\T42x"; }},
    {"SpaceBeforeTheLastSeparator", [](const std::string& s) { return s + "\\T42 \\"; },
     [](const std::string& s) { return s + "\\T42"; }},
    {"TrailingSpacesAndDots", [](const std::string& s) { return s + "\\T42. .\\Nowy..  \\"; },
     [](const std::string& s) { return s + "\\T42\\Nowy"; }},
    {"Variables",
     [](const std::string& s) {
         SetEnvironmentVariableA(kDirVariable, s.c_str());
         return std::string("%") + kDirVariable + "%\\T42";
     },
     [](const std::string& s) { return s + "\\T42"; }},
    {"RelativeVariable",
     [](const std::string&) {
         SetEnvironmentVariableA(kPartVariable, "Obok instalatora");
         return std::string("%") + kPartVariable + "%\\T42";
     },
     [](const std::string& s) { return s + "\\Obok instalatora\\T42"; }},
    {"ProgramFilesVariable",
     [](const std::string& s) { return "%ProgramFiles%\\Vemar T42 " + s.substr(s.find_last_of('\\') + 1); },
     [](const std::string& s) {
         return driver::ProgramFilesFolder() + "\\Vemar T42 " + s.substr(s.find_last_of('\\') + 1);
     }},
};

// COM on the test's thread, for reading the links.
struct ComApartment {
    ComApartment() { CoInitialize(nullptr); }
    ~ComApartment() { CoUninitialize(); }
};

class ExactTarget : public ::testing::TestWithParam<TargetCase> {};

TEST_P(ExactTarget, EnglishInstallationComesUpInEnglish) {
    const TargetCase& c = GetParam();
    ComApartment com;
    SetupRun run("exact");
    driver::TempDir work("exact-work");
    const std::string setup = run.Dir().Path();
    const std::string given = c.given(setup);
    const std::string canonical = c.canonical(setup);
    // A folder outside the run's own is removed with what was installed there.
    struct RemoveTree {
        std::string folder;
        ~RemoveTree() {
            if (!folder.empty() && driver::DirExists(folder)) widepaths::DeleteTree(driver::Widen(folder));
        }
    } removeTree{canonical.rfind(setup, 0) == 0 ? "" : canonical};
    const std::string links[] = {install::ShellFolder("Desktop") + "\\Tekon42.lnk",
                                 install::ShellFolder("Programs") + "\\Vemar\\Tekon42.lnk"};
    for (const std::string& link : links) DeleteFileA(link.c_str());
    ASSERT_NE(given, canonical);
    run.SetTarget(canonical);
    ASSERT_TRUE(run.Start("[T42setup]\r\npath=" + given + "\r\n", driver::BuildDir() + "\\_setup.exe", work.Path()));
    for (const char* variable : {kDirVariable, kPartVariable}) SetEnvironmentVariableA(variable, nullptr);
    run.ChooseLanguage(1);
    ASSERT_TRUE(NextAndAccept(run, 1));
    HWND shortcuts = run.WaitShortcutDialog();
    ASSERT_NE(shortcuts, nullptr) << "the shortcut dialog follows a successful installation";
    EXPECT_EQ(driver::Narrow(driver::Text(run[IDC_EDIT1])), canonical) << "the field shows the folder installed to";
    driver::Click(driver::Control(shortcuts, IDC_F3_BITBTN1));  // Yes, with both links
    ASSERT_TRUE(driver::WaitFor([&] { return driver::Visible(run[IDC_BTNOK]); }));

    EXPECT_TRUE(driver::FileExists(canonical + "\\tekon42.dll"));
    EXPECT_EQ(install::ReadUserString(install::kLocalesKey, canonical + "\\tekon42.exe").value_or("<none>"), "DLL");
    EXPECT_FALSE(install::ReadUserString(install::kLocalesKey, given + "\\tekon42.exe").has_value());
    for (const std::string& file : links) {
        SCOPED_TRACE(file);
        std::optional<install::Link> link = install::ReadLink(file);
        ASSERT_TRUE(link.has_value());
        EXPECT_EQ(link->path, canonical + "\\Tekon42.exe");
        EXPECT_EQ(link->workingDirectory, canonical);
        DeleteFileA(file.c_str());
    }
    EXPECT_EQ(InstalledLanguage(canonical, work / "language.txt"), "en");
    install::DeleteUserValue(install::kLocalesKey, given + "\\tekon42.exe");
}

INSTANTIATE_TEST_SUITE_P(Folders, ExactTarget, ::testing::ValuesIn(kTargetCases),
                         [](const auto& info) { return std::string(info.param.name); });

// t42.ini as editors save it, read the same in each locale: UTF-16 of either byte order and UTF-8
// with their marks, UTF-8 without one (Notepad since Windows 10 1903), and, on a Polish system,
// code page 1250. The folder, with letters of the system code page beyond ASCII, is shown and
// installed to as written.
std::string Utf16(const std::wstring& text, bool bigEndian) {
    std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (wchar_t c : text) {
        char low = static_cast<char>(c & 0xFF), high = static_cast<char>(c >> 8);
        bytes += bigEndian ? std::string{high, low} : std::string{low, high};
    }
    return bytes;
}

struct EncodingCase {
    const char* name;
    std::function<std::string(const std::wstring& text)> bytes;
    bool polishOnly;
};

const EncodingCase kEncodingCases[] = {
    {"Utf16LittleEndian", [](const std::wstring& text) { return Utf16(text, false); }, false},
    {"Utf16BigEndian", [](const std::wstring& text) { return Utf16(text, true); }, false},
    {"Utf8WithItsMark", [](const std::wstring& text) { return "\xEF\xBB\xBF" + Utf8(text); }, false},
    {"Utf8WithoutAMark", [](const std::wstring& text) { return Utf8(text); }, false},
    {"CodePage1250", [](const std::wstring& text) { return driver::Narrow(text, 1250); }, true},
};

class IniEncoding : public ::testing::TestWithParam<EncodingCase> {};

TEST_P(IniEncoding, IsReadAsWrittenAndInstalledTo) {
    const EncodingCase& c = GetParam();
    if (c.polishOnly && !driver::PolishLocale())
        GTEST_SKIP() << "a file of code page 1250 is read so on a Polish system";
    SetupRun run("encoding");
    // Letters of the system code page beyond ASCII, which code page 1250 read as UTF-8, or UTF-8
    // as code page 1250, would change.
    const std::wstring folder =
        driver::Widen(run.Dir().Path()) + (driver::PolishLocale() ? L"\\Programy\\Żółw" : L"\\Programme\\Zölc Åsa");
    const std::string canonical = driver::Narrow(folder);
    run.SetTarget(canonical);
    ASSERT_TRUE(run.Start(c.bytes(L"[T42setup]\r\npath=" + folder + L"\r\n")));
    EXPECT_EQ(driver::Text(run[IDC_EDIT1]), folder);
    run.ChooseLanguage(1);
    ASSERT_TRUE(NextAndAccept(run, 1));
    HWND shortcuts = run.WaitShortcutDialog();
    ASSERT_NE(shortcuts, nullptr) << "the shortcut dialog follows a successful installation";
    ASSERT_TRUE(run.DeclineShortcuts(shortcuts));
    EXPECT_TRUE(WideFileExists(folder + L"\\tekon42.dll"));
    EXPECT_EQ(install::ReadUserString(install::kLocalesKey, canonical + "\\tekon42.exe").value_or("<none>"), "DLL");
}

INSTANTIATE_TEST_SUITE_P(Files, IniEncoding, ::testing::ValuesIn(kEncodingCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A folder typed in the folder dialog with a space before its last separator: the dialog makes
// the folder Windows makes, without the space, and Next installs there, the field showing it.
TEST(ExactTargetTyped, TrailingSpacesTypedInTheFolderDialogInstallWhereTheFolderIsMade) {
    SetupRun run("typed");
    const std::string setup = run.Dir().Path();
    const std::string canonical = setup + "\\Nowy T42";
    run.SetTarget(canonical);
    ASSERT_TRUE(run.Start("[T42setup]\r\npath=" + setup + "\r\n"));
    run.ChooseLanguage(1);
    driver::Click(run[IDC_BUTTON1]);
    HWND dialog = driver::WaitDialog(run.Process(), L"#32770", L"Wybierz folder");
    ASSERT_NE(dialog, nullptr);
    const std::wstring typed = driver::Widen(canonical) + L" . \\";
    SetWindowTextW(driver::Control(dialog, IDC_FD_NAME), typed.c_str());
    driver::Click(driver::Control(dialog, IDOK));
    HWND question = driver::WaitDialog(run.Process(), L"#32770", L"Potwierdź");
    ASSERT_NE(question, nullptr) << "a new folder is asked for";
    driver::Click(driver::Control(question, IDYES));
    ASSERT_TRUE(driver::WaitGone(dialog));
    driver::Wait(run.Process());
    EXPECT_EQ(driver::Text(run[IDC_EDIT1]), typed) << "the field takes the typed name";
    EXPECT_TRUE(driver::DirExists(canonical)) << "Windows makes the folder without the spaces and dots";

    ASSERT_TRUE(NextAndAccept(run, 1));
    HWND shortcuts = run.WaitShortcutDialog();
    ASSERT_NE(shortcuts, nullptr) << "the shortcut dialog follows a successful installation";
    EXPECT_EQ(driver::Narrow(driver::Text(run[IDC_EDIT1])), canonical) << "the field shows the folder installed to";
    ASSERT_TRUE(run.DeclineShortcuts(shortcuts));
    EXPECT_TRUE(driver::FileExists(canonical + "\\tekon42.dll"));
    EXPECT_EQ(install::ReadUserString(install::kLocalesKey, canonical + "\\tekon42.exe").value_or("<none>"), "DLL");
}

// The folder error box, in each language of the installation.
const wchar_t* const kFolderErrorFirst[2] = {L"Nie udało się utworzyć katalogu: ", L"Unable to create folder: "};
const wchar_t* const kFolderErrorSecond[2] = {L". \rWybierz inny.", L". \rChose another one."};

// Folders that no folder can be: refused at Next with the folder error box, which names the folder
// as the field shows it, before anything is made; the user may choose another.
struct UnmadeCase {
    const char* name;
    // The folder as t42.ini gives it, below the setup's folder.
    std::function<std::string(const std::string& setup)> given;
    int language;
};

const UnmadeCase kUnmadeCases[] = {
    {"Aux", [](const std::string& s) { return s + "\\T42\\aux"; }, 1},
    {"ConWithAnExtension", [](const std::string& s) { return s + "\\T42\\con.txt"; }, 0},
    {"Lpt9InAnotherCase", [](const std::string& s) { return s + "\\T42\\Lpt9.log\\x"; }, 1},
    {"APartOfDotsOnly", [](const std::string& s) { return s + "\\T42\\...\\x"; }, 0},
    {"APartOfSpacesOnly", [](const std::string& s) { return s + "\\T42\\  \\x"; }, 1},
    {"Volume",
     [](const std::string&) { return std::string("\\\\?\\Volume{26a21bda-a627-11d7-9931-806e6f6e6963}\\T42"); }, 0},
    {"Pipe", [](const std::string&) { return std::string("\\\\.\\pipe\\T42"); }, 1},
    {"UnknownVariable", [](const std::string&) { return std::string("%T42_NO_SUCH_VARIABLE%\\T42"); }, 0},
    {"UnknownVariableAfterAKnownOne", [](const std::string& s) { return s + "\\%WINDIR%\\%T42_NO_SUCH_VARIABLE%"; }, 1},
};

class UnmadeTarget : public ::testing::TestWithParam<UnmadeCase> {};

TEST_P(UnmadeTarget, GetsTheFolderErrorBoxBeforeAnythingIsMade) {
    const UnmadeCase& c = GetParam();
    SetupRun run("unmade");
    const std::string given = c.given(run.Dir().Path());
    ASSERT_TRUE(run.Start("[T42setup]\r\npath=" + given + "\r\n"));
    const std::wstring shown = driver::Text(run[IDC_EDIT1]);
    EXPECT_EQ(shown, driver::Widen(given)) << "the field shows the folder as t42.ini gives it";
    run.ChooseLanguage(c.language);
    std::vector<std::wstring> welcome = run.M1();
    ASSERT_TRUE(NextAndAccept(run, c.language));

    HWND box = driver::WaitDialog(run.Process(), L"#32770", L"Błąd");
    ASSERT_NE(box, nullptr) << "the folder error box";
    std::wstring expected = kFolderErrorFirst[c.language] + shown + kFolderErrorSecond[c.language];
    EXPECT_NE(driver::ControlByText(box, L"Static", expected), nullptr) << "the box names the folder as given";
    driver::Click(driver::Control(box, IDOK));
    ASSERT_TRUE(driver::WaitGone(box));
    driver::Wait(run.Process());

    std::vector<std::string> beside;
    driver::WalkTree(run.Dir().Path(), [&](const std::string& relative, const WIN32_FIND_DATAA&) {
        if (relative != "_setup.exe" && relative != "t42.ini") beside.push_back(relative);
    });
    EXPECT_EQ(beside, std::vector<std::string>{}) << "nothing is made, not even a parent";
    EXPECT_EQ(driver::Text(run[IDC_EDIT1]), shown);
    EXPECT_EQ(run.M1(), welcome);
    EXPECT_TRUE(driver::Enabled(run[IDC_BTNDALEJ]));
    EXPECT_TRUE(driver::Enabled(run[IDC_RG1_ITEM0]));
    EXPECT_EQ(driver::FindDialog(run.Process(), L"TForm3"), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Folders, UnmadeTarget, ::testing::ValuesIn(kUnmadeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The Program Files folder of this program's bitness, set for the test in the registry view the
// setup reads, and put back at the end.
class ProgramFilesValue {
public:
    explicit ProgramFilesValue(const std::wstring& folder) {
        RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion", 0,
                      KEY_QUERY_VALUE | KEY_SET_VALUE, &key_);
        wchar_t value[MAX_PATH] = L"";
        DWORD size = sizeof(value) - sizeof(wchar_t);
        saved_ = key_ && RegQueryValueExW(key_, L"ProgramFilesDir", nullptr, nullptr, reinterpret_cast<BYTE*>(value),
                                          &size) == ERROR_SUCCESS;
        if (saved_) old_ = value;
        Set(folder);
    }
    ProgramFilesValue(const ProgramFilesValue&) = delete;
    ProgramFilesValue& operator=(const ProgramFilesValue&) = delete;
    ~ProgramFilesValue() {
        if (saved_) Set(old_);
        if (key_) RegCloseKey(key_);
    }
    bool Valid() const { return saved_; }

private:
    void Set(const std::wstring& folder) {
        if (key_) {
            RegSetValueExW(key_, L"ProgramFilesDir", 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.c_str()),
                           static_cast<DWORD>((folder.size() + 1) * sizeof(wchar_t)));
        }
    }
    HKEY key_ = nullptr;
    bool saved_ = false;
    std::wstring old_;
};

// The default folder is read wide: a Program Files folder whose name the system code page cannot
// hold shows as it is named, and Next refuses it as any such target, not best-fit mapped.
TEST(ProgramFilesDefault, IsReadWideAndRefusedWhereTheCodePageCannotHoldIt) {
    const std::wstring programFiles = L"C:\\Program Files " + RefusedName();
    ProgramFilesValue value(programFiles);
    ASSERT_TRUE(value.Valid());
    const int language = setuprun::LanguageOfLocale();
    SetupRun run("programfiles");
    ASSERT_TRUE(run.Start(""));
    const std::wstring expected = programFiles + L"\\Vemar\\Tekon42";
    EXPECT_EQ(driver::Text(run[IDC_EDIT1]), expected);
    ASSERT_TRUE(NextAndAccept(run, language));
    HWND box = driver::WaitDialog(run.Process(), L"#32770", L"Błąd");
    ASSERT_NE(box, nullptr) << "the box of a refused folder";
    EXPECT_NE(driver::ControlByText(box, L"Static", kUnusableFirst[language] + expected + kUnusableSecond[language]),
              nullptr);
    driver::Click(driver::Control(box, IDOK));
    ASSERT_TRUE(driver::WaitGone(box));
    driver::Wait(run.Process());
    EXPECT_FALSE(WideDirExists(programFiles));
}

}  // namespace

namespace {

using setuprun::SetupRun;

std::wstring ListItem(HWND list, int index) {
    LRESULT length = SendMessageW(list, LB_GETTEXTLEN, index, 0);
    if (length < 0) return L"";
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    length = SendMessageW(list, LB_GETTEXT, index, reinterpret_cast<LPARAM>(text.data()));
    text.resize(length < 0 ? 0 : static_cast<size_t>(length));
    return text;
}

int FindItem(HWND list, const std::wstring& text) {
    LRESULT count = SendMessageW(list, LB_GETCOUNT, 0, 0);
    for (int index = 0; index < count; ++index) {
        if (ListItem(list, index) == text) return index;
    }
    return -1;
}

// The folder dialog refuses a name that the system code page cannot hold, whether typed into its
// field or opened in its list, with the box of the main window's language; it stays open, makes
// nothing, and the target stays as it was.
class FolderDialogRefusal : public ::testing::TestWithParam<int> {};

TEST_P(FolderDialogRefusal, RefusesTheNameInTheFieldAndInTheList) {
    const int language = GetParam();
    SetupRun run("refusal");
    driver::TempDir base("refusal-base");
    const std::wstring wideBase = driver::Widen(base.Path());
    const std::wstring listed = wideBase + L"\\" + RefusedName();
    ASSERT_TRUE(CreateDirectoryW(listed.c_str(), nullptr));
    ASSERT_TRUE(run.Start("[T42setup]\r\npath=" + base.Path() + "\r\n"));
    run.ChooseLanguage(language);
    driver::Click(run[IDC_BUTTON1]);
    HWND dialog = driver::WaitDialog(run.Process(), L"#32770", L"Wybierz folder");
    ASSERT_NE(dialog, nullptr);
    HWND field = driver::Control(dialog, IDC_FD_NAME);
    HWND folders = driver::Control(dialog, IDC_FD_FOLDERS);

    auto expectRefusal = [&](const std::wstring& folder) {
        HWND box = driver::WaitDialog(run.Process(), L"#32770", L"Błąd");
        ASSERT_NE(box, nullptr) << "the box of a refused folder";
        EXPECT_EQ(GetWindow(box, GW_OWNER), dialog) << "over the folder dialog";
        std::wstring expected = kUnusableFirst[language] + folder + kUnusableSecond[language];
        EXPECT_NE(driver::ControlByText(box, L"Static", expected), nullptr);
        driver::Click(driver::Control(box, IDOK));
        ASSERT_TRUE(driver::WaitGone(box));
        driver::Wait(run.Process());
        EXPECT_TRUE(driver::Visible(dialog)) << "the dialog stays open";
        EXPECT_EQ(driver::WaitDialog(run.Process(), L"#32770", L"Potwierdź", 0), nullptr)
            << "no question whether to create it";
    };

    // The list shows the folder by its real name; opening it is refused.
    int item = FindItem(folders, RefusedName());
    ASSERT_GE(item, 0) << "the folder is listed by its name";
    SendMessageW(folders, LB_SETCURSEL, item, 0);
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDC_FD_FOLDERS, LBN_DBLCLK), reinterpret_cast<LPARAM>(folders));
    expectRefusal(listed);
    EXPECT_EQ(driver::Text(field), wideBase) << "the dialog still shows the folder it showed";

    // A new folder of that name, typed: refused before the question, nothing is made.
    const std::wstring typed = wideBase + L"\\nowy\\" + RefusedName();
    SendMessageW(field, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(typed.c_str()));
    driver::Click(driver::Control(dialog, IDOK));
    expectRefusal(typed);
    EXPECT_EQ(driver::Text(field), typed);
    EXPECT_FALSE(WideDirExists(wideBase + L"\\nowy"));

    driver::Click(driver::Control(dialog, IDCANCEL));
    ASSERT_TRUE(driver::WaitGone(dialog));
    driver::Wait(run.Process());
    EXPECT_EQ(driver::Text(run[IDC_EDIT1]), wideBase);
    EXPECT_FALSE(WideDirExists(wideBase + L"\\nowy"));
}

INSTANTIATE_TEST_SUITE_P(Languages, FolderDialogRefusal, ::testing::Values(0, 1),
                         [](const auto& info) { return info.param == 0 ? "Polish" : "English"; });

// The text drawn in a rectangle of the screen: the pixels of another colour than the rectangle's
// most common one, from column left on, cut to the rows where they are, column by column with
// the empty columns left out. Two controls may space the same glyphs of one font apart
// differently (the edit field lays its text out otherwise than DrawTextW); the glyphs are the
// same.
struct Ink {
    int height = 0;
    std::vector<std::vector<bool>> columns;
    bool operator==(const Ink& other) const { return height == other.height && columns == other.columns; }
    std::string Picture() const {
        std::string out;
        for (int y = 0; y < height; ++y) {
            for (const std::vector<bool>& column : columns) out += column[y] ? '#' : '.';
            out += "\n";
        }
        return out;
    }
};

Ink InkOf(const ScreenPixels& screen, int left) {
    std::map<COLORREF, int> counts;
    for (COLORREF pixel : screen.Pixels()) ++counts[pixel];
    COLORREF background =
        std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;
    int top = screen.Height(), bottom = -1;
    for (int y = 0; y < screen.Height(); ++y) {
        for (int x = left; x < screen.Width(); ++x) {
            if (screen.At(x, y) != background) top = std::min(top, y), bottom = std::max(bottom, y);
        }
    }
    Ink ink;
    if (bottom < 0) return ink;
    ink.height = bottom - top + 1;
    for (int x = left; x < screen.Width(); ++x) {
        std::vector<bool> column;
        bool any = false;
        for (int y = top; y <= bottom; ++y) {
            column.push_back(screen.At(x, y) != background);
            any = any || column.back();
        }
        if (any) ink.columns.push_back(column);
    }
    return ink;
}

RECT OnScreen(HWND window, RECT rect) {
    MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

// The folder list draws a folder whose name the system code page cannot hold by its name, as the
// folder-name field draws that name (with the dialog's one font): not best-fit mapped, not "?".
TEST(FolderDialogDrawing, DrawsANameTheCodePageCannotHoldAsItIs) {
    SetupRun run("drawing");
    driver::TempDir base("drawing-base");
    const std::wstring wideBase = driver::Widen(base.Path());
    const std::wstring name = RefusedName();
    const std::wstring bestFit = driver::Widen(driver::Narrow(name));  // the code page's look-alike
    ASSERT_NE(bestFit, name);
    ASSERT_TRUE(CreateDirectoryW((wideBase + L"\\" + name).c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW((wideBase + L"\\" + bestFit).c_str(), nullptr));
    ASSERT_TRUE(run.Start("[T42setup]\r\npath=" + base.Path() + "\r\n"));
    driver::Click(run[IDC_BUTTON1]);
    HWND dialog = driver::WaitDialog(run.Process(), L"#32770", L"Wybierz folder");
    ASSERT_NE(dialog, nullptr);
    HWND field = driver::Control(dialog, IDC_FD_NAME);
    HWND folders = driver::Control(dialog, IDC_FD_FOLDERS);
    // The name alone in the field, which then gives the focus to the list: no caret, no selection.
    SendMessageW(field, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(name.c_str()));
    driver::Key(dialog, VK_TAB);
    driver::Wait(run.Process());
    ASSERT_EQ(driver::Focused(dialog), folders);
    contrast::SettledColors(run.Process(), dialog);
    driver::Screenshot(dialog, driver::ArtifactsDir() + "\\folder-dialog-drawing-" + driver::Env("T42_LANG") + ".png");

    RECT client{};
    GetClientRect(field, &client);
    const Ink typed = InkOf(ScreenPixels(OnScreen(field, client)), 0);
    ASSERT_FALSE(typed.columns.empty()) << "the field shows the name";
    // A list item's text, right of its folder glyph (drawn in its own colours).
    auto itemInk = [&](const std::wstring& item) {
        int index = FindItem(folders, item);
        EXPECT_GE(index, 0) << driver::Narrow(item, CP_UTF8);
        RECT rect{};
        SendMessageW(folders, LB_GETITEMRECT, index, reinterpret_cast<LPARAM>(&rect));
        ScreenPixels pixels(OnScreen(folders, rect));
        int glyphEnd = 0;
        for (int y = 0; y < pixels.Height(); ++y) {
            for (int x = 0; x < pixels.Width(); ++x) {
                if (pixels.At(x, y) == RGB(128, 96, 0)) glyphEnd = std::max(glyphEnd, x + 1);
            }
        }
        EXPECT_GT(glyphEnd, 0) << "the item has its folder glyph";
        return InkOf(pixels, glyphEnd);
    };
    const Ink listed = itemInk(name), lookAlike = itemInk(bestFit);
    EXPECT_TRUE(listed == typed) << "the list draws the name as the field does:\n"
                                 << listed.Picture() << "the field:\n"
                                 << typed.Picture();
    EXPECT_FALSE(lookAlike == typed) << "the look-alike name reads otherwise";
    driver::Click(driver::Control(dialog, IDCANCEL));
    ASSERT_TRUE(driver::WaitGone(dialog));
}

}  // namespace

namespace {

using setuprun::SetupRun;

// An English installation to the root of a drive, chosen in the folder dialog's tree: the
// root keeps its one separator, and every name below it has one. The drive is mapped for this
// suite alone (tests/support/mapped_drive.sh), so its root can be filled.
TEST(DriveRootTarget, EnglishInstallationToARootComesUpInEnglish) {
    const std::string drive = driver::Env("T42_MAPPED_DRIVE");
    if (drive.empty()) GTEST_SKIP() << "run by the drive_root.* entries, which map a drive";
    const std::string root = drive + "\\";
    SetupRun run("drive-root");
    driver::TempDir work("drive-root-work");
    // The dialog opens on a folder of the drive; the first line of its tree is the drive's root.
    // (Wine lists in the drive list only the drives its mount manager made.)
    const std::string start = root + "start";
    ASSERT_TRUE(CreateDirectoryA(start.c_str(), nullptr));
    ASSERT_TRUE(run.Start("[T42setup]\r\npath=" + start + "\r\n"));
    run.ChooseLanguage(1);

    driver::Click(run[IDC_BUTTON1]);
    HWND dialog = driver::WaitDialog(run.Process(), L"#32770", L"Wybierz folder");
    ASSERT_NE(dialog, nullptr);
    HWND folders = driver::Control(dialog, IDC_FD_FOLDERS);
    SendMessageW(folders, LB_SETCURSEL, 0, 0);
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDC_FD_FOLDERS, LBN_DBLCLK), reinterpret_cast<LPARAM>(folders));
    HWND field = driver::Control(dialog, IDC_FD_NAME);
    ASSERT_TRUE(driver::WaitFor([&] {
        return _wcsicmp(driver::Text(field).c_str(), driver::Widen(root).c_str()) == 0;
    })) << driver::Narrow(driver::Text(field));
    driver::Click(driver::Control(dialog, IDOK));
    ASSERT_TRUE(driver::WaitGone(dialog)) << "a root exists: no question";
    driver::Wait(run.Process());
    const std::string chosen = driver::Narrow(driver::Text(run[IDC_EDIT1]));
    ASSERT_EQ(_stricmp(chosen.c_str(), root.c_str()), 0) << chosen;

    ASSERT_TRUE(NextAndAccept(run, 1));
    HWND shortcuts = run.WaitShortcutDialog();
    ASSERT_NE(shortcuts, nullptr) << "the shortcut dialog follows a successful installation";
    ASSERT_TRUE(run.DeclineShortcuts(shortcuts));
    EXPECT_EQ(driver::Narrow(driver::Text(run[IDC_EDIT1])), chosen) << "a root keeps its separator";
    EXPECT_TRUE(driver::FileExists(chosen + "tekon42.dll"));
    EXPECT_EQ(install::ReadUserString(install::kLocalesKey, chosen + "tekon42.exe").value_or("<none>"), "DLL");
    EXPECT_FALSE(install::ReadUserString(install::kLocalesKey, chosen + "\\tekon42.exe").has_value());
    EXPECT_EQ(InstalledLanguage(chosen, work / "language.txt"), "en");
    install::DeleteUserValue(install::kLocalesKey, chosen + "tekon42.exe");
    install::DeleteUserValue(install::kLocalesKey, chosen + "\\tekon42.exe");
}

// At the root of a drive, the box of a file that cannot be replaced names it with one separator
// after the root, as every box names a file of the target.
TEST(DriveRootTarget, AFileThatCannotBeReplacedIsNamedWithOneSeparator) {
    const std::string drive = driver::Env("T42_MAPPED_DRIVE");
    if (drive.empty()) GTEST_SKIP() << "run by the drive_root.* entries, which map a drive";
    const std::string root = drive + "\\";
    const int language = setuprun::LanguageOfLocale();
    driver::WriteFile(root + "tekon42.exe", "earlier tekon42.exe");
    SetupRun run("drive-root-held");
    ASSERT_TRUE(run.Start("[T42setup]\r\npath=" + root + "\r\n"));
    HWND box = nullptr;
    {
        extract_test::FileHolder holder(root + "tekon42.exe");
        ASSERT_TRUE(NextAndAccept(run, language));
        box = driver::WaitDialog(run.Process(), L"#32770", L"Błąd");
        ASSERT_NE(box, nullptr) << "the box of a file that cannot be replaced";
        const wchar_t* const first[2] = {L"Instalator nie może zastąpić tych plików:",
                                         L"Setup cannot replace these files:"};
        const wchar_t* const end[2] = {L"\rSprawdź je i naciśnij Ponów próbę.", L"\rCheck them and press Retry."};
        const std::wstring expected = first[language] + (L"\r" + driver::Widen(root) + L"tekon42.exe") + end[language];
        EXPECT_NE(driver::ControlByText(box, L"Static", expected), nullptr) << "the file named with one separator";
        driver::Click(driver::Control(box, IDCANCEL));
        ASSERT_TRUE(driver::WaitGone(box));
        driver::Wait(run.Process());
    }
    DeleteFileA((root + "tekon42.exe").c_str());
}

}  // namespace
