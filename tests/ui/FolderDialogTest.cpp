// Choosing the target folder in the real setup program: the button beside the target field opens
// the folder-selection dialog, driven here from outside like a user would. The working directory of the program is
// read from its process parameters, where Windows keeps it, so the test sees the real one.
#include <gtest/gtest.h>
#include <winternl.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "Driver.h"
#include "forms/ControlIds.h"
#include "ui/FolderDialog.h"

namespace {

using driver::Process;
using driver::TempDir;

// The head of RTL_USER_PROCESS_PARAMETERS up to the working directory (winternl.h hides it).
struct ProcessParametersHead {
    ULONG MaximumLength, Length, Flags, DebugFlags;
    HANDLE ConsoleHandle;
    ULONG ConsoleFlags;
    HANDLE StandardInput, StandardOutput, StandardError;
    UNICODE_STRING CurrentDirectory;
};

// The working directory of another process of the same bitness, without a trailing backslash.
std::wstring WorkingDirectoryOf(HANDLE process) {
    using Query = NTSTATUS(NTAPI*)(HANDLE, PROCESSINFOCLASS, PVOID, ULONG, PULONG);
    auto query = reinterpret_cast<Query>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQueryInformationProcess")));
    PROCESS_BASIC_INFORMATION basic{};
    ULONG size = 0;
    if (!query || query(process, ProcessBasicInformation, &basic, sizeof(basic), &size) != 0) return L"?";
    PEB peb{};
    ProcessParametersHead head{};
    if (!ReadProcessMemory(process, basic.PebBaseAddress, &peb, sizeof(peb), nullptr) ||
        !ReadProcessMemory(process, peb.ProcessParameters, &head, sizeof(head), nullptr)) {
        return L"?";
    }
    std::wstring path(head.CurrentDirectory.Length / sizeof(wchar_t), L'\0');
    if (!ReadProcessMemory(process, head.CurrentDirectory.Buffer, path.data(), head.CurrentDirectory.Length, nullptr)) {
        return L"?";
    }
    if (path.size() > 3 && path.back() == L'\\') path.pop_back();
    return path;
}

std::string SystemDriveRoot() {
    char folder[MAX_PATH];
    GetSystemDirectoryA(folder, MAX_PATH);
    return std::string(folder, 3);
}

std::wstring ListItem(HWND list, int index) {
    LRESULT length = SendMessageW(list, LB_GETTEXTLEN, index, 0);
    if (length < 0) return L"";
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    length = SendMessageW(list, LB_GETTEXT, index, reinterpret_cast<LPARAM>(text.data()));
    text.resize(length < 0 ? 0 : static_cast<size_t>(length));
    return text;
}

std::vector<std::wstring> ListItems(HWND list) {
    std::vector<std::wstring> items;
    LRESULT count = SendMessageW(list, LB_GETCOUNT, 0, 0);
    for (int index = 0; index < count; ++index) items.push_back(ListItem(list, index));
    return items;
}

// Double-clicks an item of a list box where it shows, as the mouse would.
void DoubleClickItem(HWND list, int index) {
    SendMessageW(list, LB_SETTOPINDEX, index, 0);
    SendMessageW(list, LB_SETCURSEL, index, 0);
    int height = static_cast<int>(SendMessageW(list, LB_GETITEMHEIGHT, 0, 0));
    int top = static_cast<int>(SendMessageW(list, LB_GETTOPINDEX, 0, 0));
    LPARAM at = MAKELPARAM(10, (index - top) * height + height / 2);
    PostMessageW(list, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
    PostMessageW(list, WM_LBUTTONUP, 0, at);
}

int FindItem(HWND list, const std::wstring& text) {
    std::vector<std::wstring> items = ListItems(list);
    for (size_t index = 0; index < items.size(); ++index) {
        if (items[index] == text) return static_cast<int>(index);
    }
    return -1;
}

// The setup program, copied into a folder of its own beside a t42.ini that makes target the text
// of its target field, and started in another folder, so its working directory is known.
class Program {
public:
    // workFolder: a folder of that name below the fresh one is the working directory.
    explicit Program(const std::string& target, const std::wstring& workFolder = L"")
        : exeDir_("folder-exe"), workDir_("folder-wd") {
        driver::CopyFileTo(driver::BuildDir() + "\\_setup.exe", exeDir_ / "_setup.exe");
        driver::WriteFile(exeDir_ / "t42.ini", "[T42setup]\r\npath=" + target + "\r\n");
        std::wstring work = driver::Widen(workDir_.Path());
        if (!workFolder.empty()) {
            work += L"\\" + workFolder;
            CreateDirectoryW(work.c_str(), nullptr);
        }
        process_ = std::make_unique<driver::Process>(driver::Widen(exeDir_ / "_setup.exe"), work);
        main_ = driver::WaitWindow(*process_, L"TForm2");
        initial_ = WorkingDirectory();
    }
    ~Program() {
        if (main_) PostMessageW(main_, WM_CLOSE, 0, 0);
        process_->WaitExit(10000);
    }

    bool Started() const { return main_ != nullptr; }
    const driver::Process& Proc() const { return *process_; }
    std::wstring Title() const { return L"_setup"; }
    std::wstring Target() const { return driver::Text(driver::Control(main_, IDC_EDIT1)); }
    std::wstring WorkingDirectory() const { return WorkingDirectoryOf(process_->Handle()); }
    // The working directory before any dialog: the folder the program was started in.
    const std::wstring& InitialWorkingDirectory() const { return initial_; }

    void ChooseEnglish() {
        driver::Click(driver::Control(main_, IDC_RG1_ITEM1));
        driver::Wait(*process_);
    }
    bool EnglishChosen() const { return driver::Checked(driver::Control(main_, IDC_RG1_ITEM1)); }

    // Presses the button beside the target field; the dialog, or null when it did not come up.
    HWND OpenDialog() {
        driver::Click(driver::Control(main_, IDC_BUTTON1));
        return driver::WaitDialog(*process_, L"#32770", L"Wybierz folder");
    }
    HWND WaitQuestion() { return driver::WaitDialog(*process_, L"#32770", L"Potwierdź"); }

private:
    TempDir exeDir_;
    TempDir workDir_;
    std::unique_ptr<driver::Process> process_;
    HWND main_ = nullptr;
    std::wstring initial_;
};

std::wstring Field(HWND dialog) { return driver::Text(driver::Control(dialog, IDC_FD_NAME)); }

void Type(HWND dialog, const std::string& text) {
    SendMessageW(driver::Control(dialog, IDC_FD_NAME), WM_SETTEXT, 0,
                 reinterpret_cast<LPARAM>(driver::Widen(text).c_str()));
}

void Answer(Program& program, int button) {
    HWND question = program.WaitQuestion();
    ASSERT_NE(question, nullptr) << "the question whether to create the folder";
    driver::Click(driver::Control(question, button));
    EXPECT_TRUE(driver::WaitGone(question));
}

TEST(FolderDialog, OpensOnTheTargetFolderOrTheSystemDrivesRoot) {
    TempDir base("folder-open");
    CreateDirectoryA((base / "Stary folder").c_str(), nullptr);
    driver::WriteFile(base / "Stary folder" + "\\plik.txt", "x");
    struct Case {
        const char* what;
        std::string target;
        std::string opensOn;
    } cases[] = {
        {"an existing folder", base / "Stary folder", base / "Stary folder"},
        {"a folder that does not exist", base / "brak\\tu", SystemDriveRoot()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Program program(c.target);
        ASSERT_TRUE(program.Started());
        HWND dialog = program.OpenDialog();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(Field(dialog), driver::Widen(c.opensOn));
        HWND field = driver::Control(dialog, IDC_FD_NAME);
        DWORD from = 0, to = 0;
        SendMessageW(field, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
        EXPECT_EQ(from, 0u);
        EXPECT_EQ(to, static_cast<DWORD>(c.opensOn.size())) << "the whole path is selected";
        EXPECT_EQ(program.WorkingDirectory(), driver::Widen(c.opensOn)) << "the dialog works in the folder it shows";
        HWND folders = driver::Control(dialog, IDC_FD_FOLDERS);
        LRESULT selected = SendMessageW(folders, LB_GETCURSEL, 0, 0);
        std::string last = c.opensOn.substr(c.opensOn.find_last_of('\\', c.opensOn.size() - 2) + 1);
        if (c.opensOn.size() == 3) last = c.opensOn;
        EXPECT_EQ(ListItem(folders, static_cast<int>(selected)), driver::Widen(last));

        driver::Click(driver::Control(dialog, IDCANCEL));
        EXPECT_TRUE(driver::WaitGone(dialog));
        driver::Wait(program.Proc());
        EXPECT_EQ(program.Target(), driver::Widen(c.target));
        EXPECT_EQ(program.WorkingDirectory(), program.InitialWorkingDirectory());
    }
}

TEST(FolderDialog, ShowsTheFoldersAndGreyedFilesOfTheCurrentFolder) {
    TempDir base("folder-lists");
    CreateDirectoryA((base / "b-folder").c_str(), nullptr);
    CreateDirectoryA((base / "A-folder").c_str(), nullptr);
    driver::WriteFile(base / "plik.txt", "x");
    Program program(base.Path());
    ASSERT_TRUE(program.Started());
    HWND dialog = program.OpenDialog();
    ASSERT_NE(dialog, nullptr);

    HWND folders = driver::Control(dialog, IDC_FD_FOLDERS);
    std::vector<std::wstring> items = ListItems(folders);
    ASSERT_GE(items.size(), 3u);
    EXPECT_EQ(items[0], driver::Widen(base.Path().substr(0, 3))) << "the drive's root comes first";
    EXPECT_EQ(items[items.size() - 2], L"A-folder") << "sub-folders last, sorted without regard to case";
    EXPECT_EQ(items[items.size() - 1], L"b-folder");
    HWND files = driver::Control(dialog, IDC_FD_FILES);
    EXPECT_EQ(ListItems(files), std::vector<std::wstring>{L"plik.txt"});
    EXPECT_FALSE(driver::Enabled(files)) << "the file list is greyed";

    // Opening a sub-folder makes it current: field, working directory and lists follow.
    DoubleClickItem(folders, FindItem(folders, L"b-folder"));
    EXPECT_TRUE(driver::WaitFor([&] { return Field(dialog) == driver::Widen(base / "b-folder"); }));
    EXPECT_EQ(program.WorkingDirectory(), driver::Widen(base / "b-folder"));
    EXPECT_TRUE(ListItems(files).empty());
    // Opening a level of the path goes back up.
    DoubleClickItem(folders, static_cast<int>(std::count(base.Path().begin(), base.Path().end(), '\\')));
    EXPECT_TRUE(driver::WaitFor([&] { return Field(dialog) == driver::Widen(base.Path()); }));

    driver::Key(dialog, VK_ESCAPE);
    EXPECT_TRUE(driver::WaitGone(dialog));
    driver::Wait(program.Proc());
    EXPECT_EQ(program.WorkingDirectory(), program.InitialWorkingDirectory());
}

// Typing a path two levels below an existing folder and answering "&Tak" creates both levels
// at once; the target field shows the typed path.
TEST(FolderDialog, ConfirmedNewFolderIsCreatedWithItsParents) {
    TempDir base("folder-new");
    Program program(base.Path());
    ASSERT_TRUE(program.Started());
    std::wstring before = program.WorkingDirectory();
    HWND dialog = program.OpenDialog();
    ASSERT_NE(dialog, nullptr);
    std::string typed = base / "nowy\\drugi";
    Type(dialog, typed);
    driver::Click(driver::Control(dialog, IDOK));

    HWND question = program.WaitQuestion();
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(driver::Text(driver::Control(question, IDC_FD_CONFIRM_TEXT)),
              L"Wybrany folder nie istnieje. Utworzyć go?");
    EXPECT_EQ(driver::Text(driver::Control(question, IDYES)), L"&Tak");
    EXPECT_EQ(driver::Text(driver::Control(question, IDNO)), L"&Nie");
    driver::Screenshot(question,
                       driver::ArtifactsDir() + "\\folder-dialog-question-" + driver::Env("T42_LANG") + ".png");
    EXPECT_FALSE(driver::DirExists(base / "nowy")) << "nothing is created before the answer";
    driver::Click(driver::Control(question, IDYES));

    EXPECT_TRUE(driver::WaitGone(dialog));
    driver::Wait(program.Proc());
    EXPECT_TRUE(driver::DirExists(typed));
    EXPECT_EQ(program.Target(), driver::Widen(typed));
    EXPECT_EQ(program.WorkingDirectory(), before);
}

TEST(FolderDialog, AnsweringNieKeepsTheDialogOpenWithTheTypedPath) {
    TempDir base("folder-nie");
    Program program(base.Path());
    ASSERT_TRUE(program.Started());
    HWND dialog = program.OpenDialog();
    ASSERT_NE(dialog, nullptr);
    std::string typed = base / "brak\\tu";
    Type(dialog, typed);
    driver::Click(driver::Control(dialog, IDOK));
    Answer(program, IDNO);
    driver::Wait(program.Proc());
    EXPECT_TRUE(driver::Visible(dialog));
    EXPECT_EQ(Field(dialog), driver::Widen(typed));
    EXPECT_FALSE(driver::DirExists(base / "brak"));

    driver::Click(driver::Control(dialog, IDCANCEL));
    EXPECT_TRUE(driver::WaitGone(dialog));
    driver::Wait(program.Proc());
    EXPECT_EQ(program.Target(), driver::Widen(base.Path()));
    EXPECT_FALSE(driver::DirExists(base / "brak"));
}

// Anuluj, Esc and the close box: the target stays, nothing is created, and the working
// directory is back even after the user moved to another folder.
TEST(FolderDialog, DismissingChangesNothing) {
    struct Way {
        const char* what;
        void (*dismiss)(HWND dialog);
    } ways[] = {
        {"Anuluj", [](HWND dialog) { driver::Click(driver::Control(dialog, IDCANCEL)); }},
        {"Esc", [](HWND dialog) { driver::Key(dialog, VK_ESCAPE); }},
        {"the close box", [](HWND dialog) { PostMessageW(dialog, WM_SYSCOMMAND, SC_CLOSE, 0); }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.what);
        TempDir base("folder-dismiss");
        CreateDirectoryA((base / "pod").c_str(), nullptr);
        Program program(base.Path());
        ASSERT_TRUE(program.Started());
        HWND dialog = program.OpenDialog();
        ASSERT_NE(dialog, nullptr);
        HWND folders = driver::Control(dialog, IDC_FD_FOLDERS);
        DoubleClickItem(folders, FindItem(folders, L"pod"));
        ASSERT_TRUE(driver::WaitFor([&] { return Field(dialog) == driver::Widen(base / "pod"); }));
        Type(dialog, base / "nowy");
        way.dismiss(dialog);
        EXPECT_TRUE(driver::WaitGone(dialog));
        driver::Wait(program.Proc());
        EXPECT_EQ(program.Target(), driver::Widen(base.Path()));
        EXPECT_FALSE(driver::DirExists(base / "nowy"));
        EXPECT_EQ(program.WorkingDirectory(), program.InitialWorkingDirectory());
    }
}

// The working directory the setup was started in comes back after the dialog also where the
// system code page cannot hold its name (read single-byte, it would be another folder's name).
TEST(FolderDialog, PutsBackAWorkingDirectoryOfAnyName) {
    TempDir base("folder-wd-name");
    CreateDirectoryA((base / "pod").c_str(), nullptr);
    const std::wstring name = driver::PolishLocale() ? L"Ålesund" : L"Zażółć";
    Program program(base.Path(), name);
    ASSERT_TRUE(program.Started());
    ASSERT_EQ(program.InitialWorkingDirectory().substr(program.InitialWorkingDirectory().size() - name.size()), name);
    HWND dialog = program.OpenDialog();
    ASSERT_NE(dialog, nullptr);
    HWND folders = driver::Control(dialog, IDC_FD_FOLDERS);
    DoubleClickItem(folders, FindItem(folders, L"pod"));
    ASSERT_TRUE(driver::WaitFor([&] { return Field(dialog) == driver::Widen(base / "pod"); }));
    driver::Click(driver::Control(dialog, IDCANCEL));
    EXPECT_TRUE(driver::WaitGone(dialog));
    driver::Wait(program.Proc());
    EXPECT_EQ(driver::Narrow(program.WorkingDirectory(), CP_UTF8),
              driver::Narrow(program.InitialWorkingDirectory(), CP_UTF8));
}

// A drive root, opened from the folder tree or chosen in the drive list, comes back with its
// backslash; no question, nothing created.
TEST(FolderDialog, DriveRootComesBackWithItsBackslash) {
    TempDir base("folder-root");
    std::string root = base.Path().substr(0, 3);
    Program program(base.Path());
    ASSERT_TRUE(program.Started());
    HWND dialog = program.OpenDialog();
    ASSERT_NE(dialog, nullptr);
    DoubleClickItem(driver::Control(dialog, IDC_FD_FOLDERS), 0);
    ASSERT_TRUE(driver::WaitFor([&] { return Field(dialog) == driver::Widen(root); }));
    driver::Click(driver::Control(dialog, IDOK));
    EXPECT_TRUE(driver::WaitGone(dialog)) << "a root exists: no question";
    driver::Wait(program.Proc());
    EXPECT_EQ(program.Target(), driver::Widen(root));
    EXPECT_EQ(program.WorkingDirectory(), program.InitialWorkingDirectory());
}

TEST(FolderDialog, DriveListChangesTheDrive) {
    TempDir base("folder-drive");
    Program program(base.Path());
    ASSERT_TRUE(program.Started());
    HWND dialog = program.OpenDialog();
    ASSERT_NE(dialog, nullptr);
    HWND drives = driver::Control(dialog, IDC_FD_DRIVES);
    LRESULT count = SendMessageW(drives, CB_GETCOUNT, 0, 0);
    ASSERT_GE(count, 2) << "Wine maps C: and Z:";
    LRESULT current = SendMessageW(drives, CB_GETCURSEL, 0, 0);
    ASSERT_GE(current, 0);
    // Another drive that is there now (a drive letter may name a removed medium).
    int other = -1;
    wchar_t letter = 0;
    for (int i = 0; i < count && other < 0; ++i) {
        wchar_t text[64] = {};
        SendMessageW(drives, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
        std::wstring root = std::wstring(1, text[0]) + L":\\";
        if (i != current && GetFileAttributesW(root.c_str()) != INVALID_FILE_ATTRIBUTES) {
            other = i;
            letter = static_cast<wchar_t>(towupper(text[0]));
        }
    }
    ASSERT_GE(other, 0) << "a second drive to change to";
    SendMessageW(drives, CB_SETCURSEL, other, 0);
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDC_FD_DRIVES, CBN_SELCHANGE), reinterpret_cast<LPARAM>(drives));
    std::wstring field = Field(dialog);
    EXPECT_EQ(field.substr(0, 3), std::wstring(1, letter) + L":\\") << driver::Narrow(field);
    EXPECT_EQ(program.WorkingDirectory(),
              field.size() > 3 && field.back() == L'\\' ? field.substr(0, field.size() - 1) : field);
    EXPECT_EQ(ListItem(driver::Control(dialog, IDC_FD_FOLDERS), 0), field.substr(0, 3));
    driver::Click(driver::Control(dialog, IDCANCEL));
    EXPECT_TRUE(driver::WaitGone(dialog));
    driver::Wait(program.Proc());
    EXPECT_EQ(program.WorkingDirectory(), program.InitialWorkingDirectory());
}

// A name that is not fully qualified means a folder below the one the dialog shows.
TEST(FolderDialog, RelativeNameIsResolvedAgainstTheShownFolder) {
    TempDir base("folder-relative");
    Program program(base.Path());
    ASSERT_TRUE(program.Started());
    HWND dialog = program.OpenDialog();
    ASSERT_NE(dialog, nullptr);
    Type(dialog, "wzgledny\\dwa");
    driver::Click(driver::Control(dialog, IDOK));
    Answer(program, IDYES);
    EXPECT_TRUE(driver::WaitGone(dialog));
    driver::Wait(program.Proc());
    EXPECT_EQ(program.Target(), driver::Widen(base / "wzgledny\\dwa"));
    EXPECT_TRUE(driver::DirExists(base / "wzgledny\\dwa"));
    EXPECT_FALSE(driver::DirExists(driver::Narrow(program.InitialWorkingDirectory()) + "\\wzgledny"));
}

// An emptied field confirmed with "&Tak" cannot be created: the error reaches the error box,
// the target stays and the working directory is restored.
TEST(FolderDialog, EmptyNameReportsUnableToCreateDirectory) {
    TempDir base("folder-empty");
    Program program(base.Path());
    ASSERT_TRUE(program.Started());
    HWND dialog = program.OpenDialog();
    ASSERT_NE(dialog, nullptr);
    Type(dialog, "");
    driver::Click(driver::Control(dialog, IDOK));
    Answer(program, IDYES);
    EXPECT_TRUE(driver::WaitGone(dialog));
    HWND box = driver::WaitDialog(program.Proc(), L"#32770", program.Title());
    ASSERT_NE(box, nullptr) << "the error box titled with the program's name";
    EXPECT_NE(driver::ControlByText(box, L"Static", L"Unable to create directory"), nullptr);
    driver::Click(driver::Control(box, IDOK));
    EXPECT_TRUE(driver::WaitGone(box));
    driver::Wait(program.Proc());
    EXPECT_EQ(program.Target(), driver::Widen(base.Path()));
    EXPECT_EQ(program.WorkingDirectory(), program.InitialWorkingDirectory());
}

bool NetworkProviderRegistered() {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SYSTEM\\CurrentControlSet\\Control\\NetworkProvider\\Order", 0,
                      KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) {
        return false;
    }
    wchar_t order[512] = {};
    DWORD size = sizeof(order) - sizeof(wchar_t);
    LONG status = RegQueryValueExW(key, L"ProviderOrder", nullptr, nullptr, reinterpret_cast<BYTE*>(order), &size);
    RegCloseKey(key);
    return status == ERROR_SUCCESS && order[0] != L'\0';
}

// Polish in every language: the platform's own dialog, not one of the program's texts.
TEST(FolderDialog, IsPolishWithEnglishChosen) {
    TempDir base("folder-texts");
    Program program(base.Path());
    ASSERT_TRUE(program.Started());
    program.ChooseEnglish();
    ASSERT_TRUE(program.EnglishChosen());
    HWND dialog = program.OpenDialog();
    ASSERT_NE(dialog, nullptr);
    struct Expected {
        int id;
        const wchar_t* text;
    } texts[] = {
        {IDC_FD_NAME_LABEL, L"&Nazwa folderu:"},
        {IDC_FD_FOLDERS_LABEL, L"&Foldery:"},
        {IDC_FD_FILES_LABEL, L"&Pliki: (*.*)"},
        {IDC_FD_DRIVES_LABEL, L"Dyski:"},
        {IDOK, L"OK"},
        {IDCANCEL, L"Anuluj"},
        {IDC_FD_NETWORK, L"Sieć..."},
    };
    for (const Expected& e : texts) {
        HWND control = driver::Control(dialog, e.id);
        ASSERT_NE(control, nullptr) << e.id;
        EXPECT_EQ(driver::Text(control), e.text);
    }
    EXPECT_EQ(driver::ControlByText(dialog, L"Button", L"&Pomoc"), nullptr) << "help context 0: no help button";
    // Wine's connection dialog is a stub and it registers no network provider: the button is
    // shown only where a provider could connect a drive.
    EXPECT_EQ(driver::Visible(driver::Control(dialog, IDC_FD_NETWORK)), NetworkProviderRegistered());
    EXPECT_TRUE(driver::Enabled(driver::Control(dialog, IDC_FD_NAME)));
    EXPECT_FALSE(driver::Enabled(driver::Control(dialog, IDC_FD_FILES_LABEL)));

    RECT client = driver::ClientRect(dialog);
    RECT ok = driver::RectInParent(driver::Control(dialog, IDOK));
    RECT cancel = driver::RectInParent(driver::Control(dialog, IDCANCEL));
    EXPECT_EQ(ok.top, cancel.top);
    EXPECT_LT(ok.right, cancel.left);
    EXPECT_GT(cancel.right, client.right - (cancel.right - cancel.left) / 2) << "Anuluj takes the help button's place";
    EXPECT_GE(GetWindowLongPtrW(driver::Control(dialog, IDOK), GWL_STYLE) & BS_DEFPUSHBUTTON, 1);

    RECT frame{};
    GetWindowRect(dialog, &frame);
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    EXPECT_NEAR((frame.left + frame.right) / 2, (work.left + work.right) / 2, 2) << "centred";
    EXPECT_NEAR((frame.top + frame.bottom) / 2, (work.top + work.bottom) / 2, 2);
    driver::Screenshot(dialog, driver::ArtifactsDir() + "\\folder-dialog-" + driver::Env("T42_LANG") + ".png");

    driver::Click(driver::Control(dialog, IDCANCEL));
    EXPECT_TRUE(driver::WaitGone(dialog));
}

}  // namespace
