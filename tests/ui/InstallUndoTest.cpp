// The installation whole or not at all, through the real setup program. What would stop the copy
// halfway is refused before anything is made; whatever fails after the first write (a file, a
// language rule, the locale value, the end of the session, a kill that the next run finds) leaves
// the target folder and the locale value exactly as they stood before Next: the earlier files
// with their bytes, attributes and letter case, and nothing else. The moments come from the step
// holds of _setup_steps.exe (StepHold.h): "file" once at the gauge's start and once after each
// file written, "rules" after the language rules and the locale value, "check" between pieces of
// the payload's check, which comes after a killed run's undo.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "../unit/ExtractSupport.h"
#include "Driver.h"
#include "InstallSupport.h"
#include "SetupRun.h"
#include "StepHold.h"
#include "WidePaths.h"
#include "forms/ControlIds.h"

namespace {

using extract_test::FilesUnder;
using setuprun::LanguageOfLocale;
using setuprun::SetupRun;

// The names the installation gives an earlier file beside its own, and its journal.
const char kUndoSuffix[] = ".t42undo";
const char kJournal[] = "~t42setup.undo";

struct TOutcomeTexts {
    const wchar_t* progress;
    const wchar_t* copyFailed;
    const wchar_t* rulesFailed;
    const wchar_t* localeFailed;
    const wchar_t* setupFailed;
    const wchar_t* exit;
};
const TOutcomeTexts kOutcome[2] = {
    {L"Kopiuje pliki do katalogu docelowego...", L"Wystąpił błąd podczas kopiowania.",
     L"Wystąpił błąd podczas instalowania polskiej wersji językowej.", nullptr, L"Instalacja nie powiodła się.",
     L"Koniec"},
    {L"Copy files to target folder...", L"Errors encountered during copying.",
     L"Errors encountered during installing English language version.",
     L"Errors encountered during creating registry keys.", L"Setup failed.", L"Exit"},
};

std::vector<std::wstring> FailureLines(int language, const wchar_t* outcome) {
    return {L" ", L" ", L" ", L" ", kOutcome[language].progress, outcome, kOutcome[language].setupFailed};
}

const wchar_t* const kFilesFirst[2] = {L"Instalator nie może zastąpić tych plików:",
                                       L"Setup cannot replace these files:"};
const wchar_t* const kFilesEnd[2] = {L"\rSprawdź je i naciśnij Ponów próbę.", L"\rCheck them and press Retry."};
const wchar_t* const kTooLongFirst[2] = {L"Nazwa folderu docelowego jest za długa (dozwolone najwyżej: ",
                                         L"The target folder's name is too long (at most "};
const wchar_t* const kTooLongEnd[2] = {L"). \rWybierz krótszy.", L" characters). \rChoose a shorter one."};
const wchar_t* const kRoomFirst[2] = {L"Na dysku jest za mało wolnego miejsca: potrzeba ",
                                      L"There is not enough free space on the disk: "};
const wchar_t* const kRoomMiddle[2] = {L" MB, wolne ", L" MB needed, "};
const wchar_t* const kRoomEnd[2] = {L" MB. \rWybierz inny folder lub zwolnij miejsce.",
                                    L" MB free. \rChoose another folder or free some space."};

std::string Folded(std::string name) {
    for (char& c : name) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return name;
}

// Short contents as they are, long ones by size and hash: a failure shows what differs.
std::string Digest(const std::string& bytes) {
    if (bytes.size() <= 64 && std::all_of(bytes.begin(), bytes.end(), [](char c) { return c >= ' ' && c < 127; })) {
        return "\"" + bytes + "\"";
    }
    unsigned long long hash = 14695981039346656037ULL;
    for (unsigned char c : bytes) hash = (hash ^ c) * 1099511628211ULL;
    char text[64];
    snprintf(text, sizeof(text), "%zu bytes %016llx", bytes.size(), hash);
    return text;
}

// Everything below folder, each entry by its name as the folder spells it: the attributes a user
// or a copy gives it, and a file's bytes. Nothing where the folder does not exist.
using TTree = std::optional<std::map<std::string, std::string>>;
TTree ReadTree(const std::string& folder) {
    if (!driver::DirExists(folder)) return std::nullopt;
    const DWORD kept = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                       FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_DIRECTORY;
    std::map<std::string, std::string> entries;
    driver::WalkTree(folder, [&](const std::string& relative, const WIN32_FIND_DATAA& entry) {
        char attributes[16];
        snprintf(attributes, sizeof(attributes), "[%02lx]", entry.dwFileAttributes & kept);
        std::string line = attributes;
        if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
            line += " " + Digest(driver::ReadFile(folder + "\\" + relative));
        }
        entries[relative] = line;
    });
    return entries;
}

// One entry a line, so a failure shows what differs.
std::string Describe(const TTree& tree) {
    if (!tree) return "(no folder)\n";
    if (tree->empty()) return "(empty folder)\n";
    std::string text;
    for (const auto& [name, line] : *tree) text += name + " " + line + "\n";
    return text;
}

std::string Tree(const std::string& folder) { return Describe(ReadTree(folder)); }

// A target's folder and its locale value.
std::string StateOf(const TTree& tree, const std::string& locale) {
    return Describe(tree) + "locale value: " + locale + "\n";
}

// Files a test made read-only or hidden go with their folder at the end.
void ClearAttributes(const std::string& folder) {
    driver::WalkTree(folder, [&](const std::string& relative, const WIN32_FIND_DATAA& entry) {
        if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
            SetFileAttributesA((folder + "\\" + relative).c_str(), FILE_ATTRIBUTE_NORMAL);
        }
    });
}

// A file held open with no sharing, as another program holds one: it cannot be moved, written
// or deleted until Close.
class HeldOpen {
public:
    explicit HeldOpen(const std::string& path)
        : handle_(CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr)) {}
    HeldOpen(const HeldOpen&) = delete;
    HeldOpen& operator=(const HeldOpen&) = delete;
    ~HeldOpen() { Close(); }
    bool Held() const { return handle_ != INVALID_HANDLE_VALUE; }
    void Close() {
        if (Held()) CloseHandle(handle_);
        handle_ = INVALID_HANDLE_VALUE;
    }

private:
    HANDLE handle_;
};

// What stands in the target before Next.
enum class Earlier {
    kNone,     // no target, nor its parent
    kEmpty,    // an empty target
    kEnglish,  // an English installation, its locale value present
    kPolish,   // a Polish installation, no locale value
};

const char* EarlierName(Earlier earlier) {
    switch (earlier) {
        case Earlier::kNone:
            return "NoFolder";
        case Earlier::kEmpty:
            return "AnEmptyFolder";
        case Earlier::kEnglish:
            return "AnEnglishInstallation";
        case Earlier::kPolish:
            return "APolishInstallation";
    }
    return "";
}

// One target, Vemar\Tekon42 in the run's folder, with what stood there before, and runs of the
// setup into it.
class UndoRun {
public:
    explicit UndoRun(const std::string& tag) : run_(tag) { run_.SetTarget(Root() + "\\Tekon42"); }
    UndoRun(const UndoRun&) = delete;
    UndoRun& operator=(const UndoRun&) = delete;
    ~UndoRun() { ClearAttributes(Root()); }

    SetupRun& Run() { return run_; }
    std::string Root() const { return run_.Dir() / "Vemar"; }
    const std::string& Target() const { return run_.Target(); }
    std::string Locale() const {
        return install::ReadUserString(install::kLocalesKey, Target() + "\\tekon42.exe").value_or("(no value)");
    }
    // The target's folder and the locale value, as the comparisons read them.
    std::string State() const { return StateOf(ReadTree(Root()), Locale()); }

    // An earlier installation as a customer's folder holds one: the variant's files, each with
    // bytes of its own (so a file put back is told from one written now), tekon42.exe in another
    // letter case than the manifest's, hidden and system files, and a read-only file of the
    // user's own that no rule names. What could not be made, or "".
    std::string MakeEarlier(Earlier earlier) {
        earlier_.clear();
        install::DeleteUserValue(install::kLocalesKey, Target() + "\\tekon42.exe");
        if (earlier == Earlier::kNone) return "";
        CreateDirectoryA(Root().c_str(), nullptr);
        CreateDirectoryA(Target().c_str(), nullptr);
        if (earlier == Earlier::kEmpty) return "";
        CreateDirectoryA((Target() + "\\dane").c_str(), nullptr);
        const int language = earlier == Earlier::kEnglish ? 1 : 0;
        for (const auto& [name, source] : install::VariantFiles(language)) {
            const std::string spelled = name == "tekon42.exe" ? "tekon42.EXE" : name;
            Write(spelled, "earlier " + spelled);
        }
        Write("notes.txt", "the user's own notes");
        const std::pair<const char*, DWORD> attributes[] = {
            {"CID.ENG", FILE_ATTRIBUTE_HIDDEN},
            {"kp4.dfc", FILE_ATTRIBUTE_SYSTEM},
            {"dane\\KP2 - kody monitorowania.prd", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM},
            {"notes.txt", FILE_ATTRIBUTE_READONLY},
        };
        for (const auto& [name, attribute] : attributes) {
            const std::string path = Target() + "\\" + name;
            SetFileAttributesA(path.c_str(), attribute);
            if ((GetFileAttributesA(path.c_str()) & attribute) != attribute) {
                return name + std::string(": this file system does not keep its attribute ") +
                       std::to_string(attribute);
            }
        }
        if (language == 1 &&
            !install::WriteUserString(install::kLocalesKey, Target() + "\\tekon42.exe", "earlier marker")) {
            return "the locale value";
        }
        return "";
    }
    // The bytes of the earlier file under name (any letter case), if there was one.
    std::optional<std::string> EarlierContent(const std::string& name) const {
        auto found = earlier_.find(Folded(name));
        if (found == earlier_.end()) return std::nullopt;
        return found->second;
    }

    // Starts the setup (the one with the steps a test holds at, unless told) with holds, chooses
    // the language and accepts the licence.
    bool StartAndAccept(const std::vector<const stephold::StepHold*>& holds, int language,
                        const std::string& exe = "_setup_steps.exe") {
        language_ = language;
        {
            stephold::HoldEnvironment environment(holds);
            if (!run_.Start("[T42setup]\r\npath=" + Target() + "\r\n", driver::BuildDir() + "\\" + exe)) return false;
        }
        return run_.ChooseLanguageAndAccept(language);
    }
    // The installation came to an end, either way. It asks the window: never while the program
    // is to be caught at a step, where a message sent to it lets it go on to the next one.
    bool Ended() const {
        const std::wstring caption = driver::Text(run_[IDC_BTNKONIEC]);
        return run_.ShortcutDialogShown() || caption == L"Koniec" || caption == L"Exit";
    }
    bool Reached(const stephold::StepHold& hold) {
        return hold.WaitReached(run_.Process(), [&] { return run_.ShortcutDialogShown(); });
    }
    // The welcome text once the installation has failed; nothing when it did not fail.
    std::optional<std::vector<std::wstring>> FailedLines() {
        if (!driver::WaitFor([&] { return Ended(); }, 60000) || run_.ShortcutDialogShown()) return std::nullopt;
        driver::Wait(run_.Process());
        EXPECT_EQ(driver::Text(run_[IDC_BTNKONIEC]), kOutcome[language_].exit);
        return run_.M1();
    }
    // Declines the shortcuts of a successful installation and closes the program.
    bool FinishSuccessfully() {
        HWND shortcuts = run_.WaitShortcutDialog();
        if (!shortcuts || !run_.DeclineShortcuts(shortcuts)) return false;
        driver::Click(run_[IDC_BTNOK]);
        return run_.Process().WaitExit(10000);
    }

    // The target holds the installed language variant, the payload's bytes under each name, and
    // of the earlier files only the user's own: no earlier file, journal or temporary name.
    void ExpectInstalled(int language) const {
        std::vector<std::string> expected;
        for (const auto& [name, source] : install::VariantFiles(language)) expected.push_back(name);
        if (EarlierContent("notes.txt")) expected.push_back("notes.txt");
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(FilesUnder(Target()), expected);
        for (const auto& [name, source] : install::VariantFiles(language)) {
            if (!driver::FileExists(Target() + "\\" + name)) continue;
            EXPECT_TRUE(driver::ReadFile(Target() + "\\" + name) ==
                        driver::ReadFile(install::PayloadDir() + "\\" + source))
                << name << " holds the bytes of " << source;
        }
    }

private:
    void Write(const std::string& name, const std::string& content) {
        driver::WriteFile(Target() + "\\" + name, content);
        earlier_[Folded(name)] = content;
    }

    SetupRun run_;
    int language_ = 0;
    std::map<std::string, std::string> earlier_;  // by folded name
};

size_t ManifestIndex(const std::string& line) {
    const std::vector<std::string> files = install::ManifestFiles();
    return std::find(files.begin(), files.end(), line) - files.begin();
}

}  // namespace

// ---- Refused before anything is made ----

namespace {

// A path of exactly length characters below base, in folders of up to 100 characters.
std::string PathOfLength(const std::string& base, size_t length) {
    std::string path = base + "\\Vemar";
    while (length - path.size() > 100) path += "\\" + std::string(50, 'f');
    return path + "\\" + std::string(length - path.size() - 1, 't');
}

// The longest target the installed application can open every file of, with its name beside
// it: each path at most MAX_PATH - 1 characters.
size_t LongestTargetThatFits() {
    size_t longest = 0;
    for (const std::string& line : install::ManifestFiles()) longest = std::max(longest, line.size() + 8);
    return 259 - 1 - longest;
}

std::set<std::string> NamesUnder(const std::string& folder) {
    std::set<std::string> names;
    driver::WalkTree(folder, [&](const std::string& relative, const WIN32_FIND_DATAA&) { names.insert(relative); });
    return names;
}

BOOL CALLBACK TakeStaticText(HWND child, LPARAM found) {
    if (driver::ClassName(child) == L"Static" && !driver::Text(child).empty()) {
        *reinterpret_cast<std::wstring*>(found) = driver::Text(child);
    }
    return TRUE;
}

// The text of a message box.
std::wstring BoxText(HWND box) {
    std::wstring text;
    EnumChildWindows(box, &TakeStaticText, reinterpret_cast<LPARAM>(&text));
    return text;
}

// After a refusal: the main window as before Next, so another folder can be chosen.
void ExpectTheChoiceAgain(const SetupRun& run, const std::vector<std::wstring>& welcome) {
    ASSERT_TRUE(driver::Wait(run.Process()));
    EXPECT_EQ(driver::FindDialog(run.Process(), L"#32770"), nullptr) << "another box";
    EXPECT_EQ(run.M1(), welcome);
    EXPECT_FALSE(driver::Visible(run[IDC_G1]));
    EXPECT_TRUE(driver::Enabled(run[IDC_BTNDALEJ]));
    EXPECT_TRUE(driver::Enabled(run[IDC_RG1_ITEM0]));
    EXPECT_TRUE(driver::Enabled(run[IDC_RG1_ITEM1]));
}

// Presses the button of the box and waits until the program has handled it.
void Press(const SetupRun& run, HWND box, int id) {
    driver::Click(driver::Control(box, id));
    ASSERT_TRUE(driver::WaitGone(box));
    driver::Wait(run.Process());
}

// A target whose deepest file, with its name beside it, would not fit is refused with the
// longest that would, before even its parents are made; one of exactly that length installs.
TEST(InstallRefusal, ATargetTooLongForItsDeepestFileIsRefusedWithNothingMade) {
    const int language = LanguageOfLocale();
    const size_t fits = LongestTargetThatFits();
    ASSERT_LT(fits, 240u) << "the case of 240 characters is no longer a refusal";
    for (size_t length : {fits + 1, size_t{240}, size_t{300}}) {
        SCOPED_TRACE("a target of " + std::to_string(length) + " characters");
        SetupRun run("toolong");
        run.SetTarget(PathOfLength(run.Dir().Path(), length));
        ASSERT_EQ(run.Target().size(), length);
        ASSERT_TRUE(run.Start("[T42setup]\r\npath=" + run.Target() + "\r\n"));
        std::vector<std::wstring> welcome;
        ASSERT_TRUE(run.ChooseLanguageAndAccept(language, &welcome));

        HWND box = driver::WaitDialog(run.Process(), L"#32770", L"Błąd");
        ASSERT_NE(box, nullptr) << "no box before the copy";
        EXPECT_EQ(BoxText(box), kTooLongFirst[language] + std::to_wstring(fits) + kTooLongEnd[language]);
        EXPECT_NE(driver::Control(box, IDOK), nullptr);
        EXPECT_EQ(driver::Control(box, IDCANCEL), nullptr) << "one button only";
        if (length == 240) {
            driver::Screenshot(box, driver::ArtifactsDir() + "\\install-too-long-" + (language ? "en" : "pl") + ".png");
        }
        EXPECT_EQ(NamesUnder(run.Dir().Path()), (std::set<std::string>{"_setup.exe", "t42.ini"}))
            << "something was made";
        Press(run, box, IDOK);
        ExpectTheChoiceAgain(run, welcome);
        EXPECT_EQ(NamesUnder(run.Dir().Path()), (std::set<std::string>{"_setup.exe", "t42.ini"}))
            << "something was made";
    }

    UndoRun longest("longest");
    longest.Run().SetTarget(PathOfLength(longest.Run().Dir().Path(), fits));
    ASSERT_TRUE(longest.StartAndAccept({}, language, "_setup.exe"));
    ASSERT_TRUE(longest.FinishSuccessfully()) << "a target of " << fits << " characters was refused";
    longest.ExpectInstalled(language);
}

// Over an English installation, the module that the rules of either language delete is one
// that cannot be deleted (read-only, as copies from a CD are; or held by another program): the
// box lists it before anything is written, and Cancel leaves everything as it was.
TEST(InstallRefusal, AFileARuleDeletesThatCannotBeDeletedIsListed) {
    const int language = LanguageOfLocale();
    for (bool readOnly : {true, false}) {
        SCOPED_TRACE(readOnly ? "read-only" : "held");
        UndoRun undo("rulefile");
        ASSERT_EQ(undo.MakeEarlier(Earlier::kEnglish), "");
        const std::string module = undo.Target() + "\\tekon42.dll";
        if (readOnly) {
            ASSERT_TRUE(SetFileAttributesA(module.c_str(), FILE_ATTRIBUTE_READONLY));
        }
        const std::string before = undo.State();
        HeldOpen held(readOnly ? std::string() : module);
        ASSERT_EQ(held.Held(), !readOnly);

        ASSERT_TRUE(undo.StartAndAccept({}, language, "_setup.exe"));
        HWND box = driver::WaitDialog(undo.Run().Process(), L"#32770", L"Błąd");
        ASSERT_NE(box, nullptr) << "no box before the copy";
        const std::wstring listed =
            kFilesFirst[language] + (L"\r" + driver::Widen(undo.Target()) + L"\\tekon42.dll") + kFilesEnd[language];
        const std::wstring text = BoxText(box);
        EXPECT_EQ(_wcsicmp(text.c_str(), listed.c_str()), 0) << driver::Narrow(text);
        EXPECT_NE(driver::Control(box, IDRETRY), nullptr);
        EXPECT_NE(driver::Control(box, IDCANCEL), nullptr);
        Press(undo.Run(), box, IDCANCEL);
        EXPECT_TRUE(driver::Enabled(undo.Run()[IDC_BTNDALEJ]));
        EXPECT_FALSE(driver::Visible(undo.Run()[IDC_G1]));
        held.Close();
        EXPECT_EQ(undo.State(), before);
    }
}

}  // namespace

// ---- Room counted as the file system counts it ----

namespace {

ULONGLONG FreeBytes(const std::string& root) {
    ULARGE_INTEGER available{};
    GetDiskFreeSpaceExA(root.c_str(), &available, nullptr, nullptr);
    return available.QuadPart;
}

// Writes a file of real data (no sparse file: the drive must count it) of size bytes.
void WriteFiller(const std::string& path, ULONGLONG size) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    const std::string chunk(65536, 'x');
    for (ULONGLONG done = 0; done < size;) {
        DWORD piece = static_cast<DWORD>(std::min<ULONGLONG>(chunk.size(), size - done)), written = 0;
        ASSERT_TRUE(WriteFile(file, chunk.data(), piece, &written, nullptr) && written == piece);
        done += piece;
    }
    CloseHandle(file);
}

// A drive of 8 MiB of its own (install.clusters maps one, tests/support/extract_faults.sh),
// filled until its free room holds the payload's bytes but not its files in whole clusters:
// the room box, and nothing written. Over an earlier installation of the same size, its files
// count as taken: they stay beside the new ones until the end.
TEST(InstallUndoRoom, RoomForThePayloadsBytesButNotItsClustersGivesTheRoomBox) {
    const std::string drive = driver::Env("T42_CLUSTER_DRIVE");
    if (drive.empty()) GTEST_SKIP() << "no drive of its own here: install.clusters maps one where mounting is allowed";
    const std::string root = drive + "\\";
    DWORD sectors = 0, sectorBytes = 0, freeClusters = 0, clusters = 0;
    ASSERT_TRUE(GetDiskFreeSpaceA(root.c_str(), &sectors, &sectorBytes, &freeClusters, &clusters));
    const ULONGLONG cluster = static_cast<ULONGLONG>(sectors) * sectorBytes;
    ULONGLONG bytes = 0, inClusters = 0;
    for (const std::string& line : install::ManifestFiles()) {
        const ULONGLONG size = driver::ReadFile(install::PayloadDir() + "\\" + line).size();
        bytes += size;
        inClusters += (size + cluster - 1) / cluster * cluster;
    }
    // One cluster short of the files: room enough for their bytes.
    const ULONGLONG free = inClusters - cluster;
    ASSERT_GE(free, bytes) << "the payload's files leave less than a cluster unused";
    const int language = LanguageOfLocale();

    for (bool earlier : {false, true}) {
        SCOPED_TRACE(earlier ? "over an earlier installation" : "a first installation");
        const std::string top = drive + "\\T42 target", target = top + "\\Tekon42";
        if (earlier) {
            CreateDirectoryA(top.c_str(), nullptr);
            CreateDirectoryA(target.c_str(), nullptr);
            CreateDirectoryA((target + "\\dane").c_str(), nullptr);
            for (const std::string& line : install::ManifestFiles()) {
                if (line != "file.lst") driver::CopyFileTo(install::PayloadDir() + "\\" + line, target + "\\" + line);
            }
        }
        const ULONGLONG before = FreeBytes(root);
        ASSERT_GT(before, free);
        WriteFiller(drive + "\\filler.bin", before - free);
        ASSERT_EQ(FreeBytes(root), free) << "the drive counts the filler otherwise";
        const std::string driveBefore = Tree(root);
        {
            SetupRun run("clusters");
            run.SetTarget(target);
            ASSERT_TRUE(run.Start("[T42setup]\r\npath=" + target + "\r\n"));
            std::vector<std::wstring> welcome;
            ASSERT_TRUE(run.ChooseLanguageAndAccept(language, &welcome));
            HWND box = driver::WaitDialog(run.Process(), L"#32770", L"Błąd");
            ASSERT_NE(box, nullptr) << "no box before the copy";
            const std::wstring text = BoxText(box);
            const std::wstring first = kRoomFirst[language], middle = kRoomMiddle[language], end = kRoomEnd[language];
            EXPECT_EQ(text.substr(0, first.size()), first) << driver::Narrow(text);
            EXPECT_NE(text.find(middle), std::wstring::npos) << driver::Narrow(text);
            EXPECT_TRUE(text.size() >= end.size() && text.substr(text.size() - end.size()) == end)
                << driver::Narrow(text);
            Press(run, box, IDOK);
            ExpectTheChoiceAgain(run, welcome);
            EXPECT_EQ(Tree(root), driveBefore) << "something was written on the drive";
        }
        DeleteFileA((drive + "\\filler.bin").c_str());
        widepaths::DeleteTree(driver::Widen(top));
    }
}

}  // namespace

// ---- Any failure after the first write is undone ----

namespace {

enum class Failing {
    kFile,    // the next payload file's name cannot be written
    kRule,    // the module that the rules delete is held once the copy is done
    kLocale,  // the locale value cannot be written (English)
};

struct FailureCase {
    const char* name;
    Earlier earlier;
    Failing failing;
    std::string file;  // kFile: the manifest line whose name is made unwritable
    int language;      // -1: the system locale's
};

class InstallUndoFailure : public ::testing::TestWithParam<FailureCase> {};

// The locale value cannot be written below a volatile key: Windows and Wine refuse a lasting key
// there. The key is the one every English installation writes; it is removed at the end.
struct VolatileBorlandKey {
    VolatileBorlandKey() {
        RegDeleteTreeA(HKEY_CURRENT_USER, kKey);
        HKEY key = nullptr;
        made = RegCreateKeyExA(HKEY_CURRENT_USER, kKey, 0, nullptr, REG_OPTION_VOLATILE, KEY_ALL_ACCESS, nullptr, &key,
                               nullptr) == ERROR_SUCCESS;
        if (made) RegCloseKey(key);
    }
    ~VolatileBorlandKey() { RegDeleteTreeA(HKEY_CURRENT_USER, kKey); }
    static constexpr const char* kKey = "SOFTWARE\\Borland";
    bool made = false;
};

// The installation is held at the moment (after the files before the failing one, or after
// them all), the failure is made, and the run goes on: the failure lines come only once the
// target folder and the locale value are as they stood before Next.
TEST_P(InstallUndoFailure, PutsEverythingBackThenShowsTheFailureLines) {
    const FailureCase& failure = GetParam();
    const int language = failure.language < 0 ? LanguageOfLocale() : failure.language;
    UndoRun undo(std::string("fail-") + failure.name);
    ASSERT_EQ(undo.MakeEarlier(failure.earlier), "");
    std::unique_ptr<VolatileBorlandKey> borland;
    if (failure.failing == Failing::kLocale) {
        borland = std::make_unique<VolatileBorlandKey>();
        ASSERT_TRUE(borland->made);
    }
    TTree expected = ReadTree(undo.Root());
    const std::string locale = undo.Locale();

    const std::vector<std::string> manifest = install::ManifestFiles();
    const size_t written = failure.failing == Failing::kFile ? ManifestIndex(failure.file) : manifest.size();
    ASSERT_LE(written, manifest.size());
    stephold::StepHold moment("file", static_cast<int>(written) + 1);
    ASSERT_TRUE(undo.StartAndAccept({&moment}, language));
    ASSERT_TRUE(undo.Reached(moment)) << "the copy never came to file " << written + 1;
    // The files before the moment were written: the failure comes after the first write.
    if (written > 0) {
        EXPECT_TRUE(driver::ReadFile(undo.Target() + "\\" + manifest[written - 1]) ==
                    driver::ReadFile(install::PayloadDir() + "\\" + manifest[written - 1]));
    }

    // An earlier file under the name is held open. Where none stands, another program's
    // read-only file takes the name, which the installation had planned as free: no file of the
    // installation, so the undo leaves it, and the folders it stands in.
    std::unique_ptr<HeldOpen> held;
    if (failure.failing == Failing::kFile) {
        const std::string path = undo.Target() + "\\" + failure.file;
        if (driver::FileExists(path)) {
            held = std::make_unique<HeldOpen>(path);
        } else {
            driver::WriteFile(path, "someone else's");
            SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY);
            const std::string planted = "Tekon42\\" + failure.file;
            if (!expected) expected.emplace();
            const TTree now = ReadTree(undo.Root());
            for (const auto& [name, line] : *now) {
                if (name == planted || planted.rfind(name + "\\", 0) == 0) (*expected)[name] = line;
            }
        }
    } else if (failure.failing == Failing::kRule) {
        held = std::make_unique<HeldOpen>(undo.Target() + "\\tekon42.dll");
    }
    if (held) {
        ASSERT_TRUE(held->Held());
    }
    moment.Release();

    std::optional<std::vector<std::wstring>> lines = undo.FailedLines();
    if (held) held->Close();
    ASSERT_TRUE(lines.has_value()) << "the installation did not fail";
    const TOutcomeTexts& texts = kOutcome[language];
    const wchar_t* outcome = failure.failing == Failing::kFile   ? texts.copyFailed
                             : failure.failing == Failing::kRule ? texts.rulesFailed
                                                                 : texts.localeFailed;
    EXPECT_EQ(*lines, FailureLines(language, outcome));
    EXPECT_FALSE(undo.Run().ShortcutDialogShown());
    EXPECT_EQ(undo.State(), StateOf(expected, locale)) << "the target or the locale value is not as before Next";
}

const std::string kDeepFile = "dane\\KP3 - kody monitorowania.prd";

INSTANTIATE_TEST_SUITE_P(
    Cases, InstallUndoFailure,
    ::testing::Values(
        FailureCase{"TheFirstFileOverAnEnglishInstallation", Earlier::kEnglish, Failing::kFile, "Kp3v2.wzr", -1},
        FailureCase{"AFileInDaneOverAnEnglishInstallation", Earlier::kEnglish, Failing::kFile, kDeepFile, -1},
        FailureCase{"TheLastFileOverAPolishInstallation", Earlier::kPolish, Failing::kFile, "KR8.WZR", -1},
        FailureCase{"AFileOfAFirstInstallation", Earlier::kNone, Failing::kFile, "kp1v1.wze", -1},
        FailureCase{"AFileInDaneOfAnEmptyFolder", Earlier::kEmpty, Failing::kFile, kDeepFile, -1},
        FailureCase{"APolishRuleOverAnEnglishInstallation", Earlier::kEnglish, Failing::kRule, "", 0},
        FailureCase{"AnEnglishRuleOverAnEnglishInstallation", Earlier::kEnglish, Failing::kRule, "", 1},
        FailureCase{"TheLocaleValueOverAnEnglishInstallation", Earlier::kEnglish, Failing::kLocale, "", 1}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

// ---- The end of the session during the installation ----

namespace {

struct SessionEndCase {
    const char* name;
    Earlier earlier;
    const char* step;
    int count;
};

class InstallUndoSessionEnd : public ::testing::TestWithParam<SessionEndCase> {};

// The session ends all the same (shut down anyway, a critical end) in the middle of the copy or
// after the language rules and the locale value: the program ends with the earlier installation
// whole, the files, what the rules touched and the locale value, never a half of the new one.
TEST_P(InstallUndoSessionEnd, LeavesTheEarlierInstallationWhole) {
    const SessionEndCase& ended = GetParam();
    const int language = LanguageOfLocale();
    UndoRun undo(std::string("ended-") + ended.name);
    ASSERT_EQ(undo.MakeEarlier(ended.earlier), "");
    const std::string before = undo.State();

    stephold::StepHold moment(ended.step, ended.count);
    ASSERT_TRUE(undo.StartAndAccept({&moment}, language));
    ASSERT_TRUE(undo.Reached(moment)) << "the installation never came to " << ended.step << " " << ended.count;
    // The installation has changed the target by then.
    EXPECT_NE(undo.State(), before);
    if (std::string(ended.step) == "rules" && language == 1) {
        EXPECT_EQ(undo.Locale(), "DLL");
    }

    SetupRun& run = undo.Run();
    EXPECT_EQ(stephold::Ask(run.Form(), WM_ENDSESSION, TRUE, static_cast<LPARAM>(ENDSESSION_CRITICAL)), 0);
    moment.Release();
    EXPECT_TRUE(run.Process().WaitExit(60000)) << "the program went on after the session ended";
    EXPECT_FALSE(run.ShortcutDialogShown());
    // As Windows would end it, where it has not ended by itself.
    TerminateProcess(run.Process().Handle(), 1);
    run.Process().WaitExit(10000);
    EXPECT_EQ(undo.State(), before) << "the session's end left a mix of the two installations";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, InstallUndoSessionEnd,
    ::testing::Values(SessionEndCase{"DuringTheCopyOverAnEnglishInstallation", Earlier::kEnglish, "file", 12},
                      SessionEndCase{"AfterTheRulesOverAnEnglishInstallation", Earlier::kEnglish, "rules", 1},
                      SessionEndCase{"AfterTheRulesOverAPolishInstallation", Earlier::kPolish, "rules", 1},
                      SessionEndCase{"DuringTheCopyOfAFirstInstallation", Earlier::kNone, "file", 12}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

// ---- A run that was killed ----

namespace {

// Starts a run into undo's target, holds it after `written` files and kills it there.
void KillAfter(UndoRun& undo, size_t written, int language) {
    stephold::StepHold moment("file", static_cast<int>(written) + 1);
    ASSERT_TRUE(undo.StartAndAccept({&moment}, language));
    ASSERT_TRUE(undo.Reached(moment)) << "the copy never came to file " << written + 1;
    ASSERT_TRUE(TerminateProcess(undo.Run().Process().Handle(), 1));
    ASSERT_TRUE(undo.Run().Process().WaitExit(10000));
}

class InstallUndoKill : public ::testing::TestWithParam<Earlier> {};

// Killed halfway through the copy (Task Manager, a power cut), the run leaves its journal in the
// target and each earlier file it replaced beside its name. The next run into that folder puts
// the earlier installation back at Next, before its own check, and then installs as usual.
TEST_P(InstallUndoKill, TheNextRunIntoTheFolderPutsTheEarlierInstallationBackFirst) {
    const int language = LanguageOfLocale();
    UndoRun undo("killed");
    ASSERT_EQ(undo.MakeEarlier(GetParam()), "");
    const std::string before = undo.State();
    const size_t written = 11;
    KillAfter(undo, written, language);

    EXPECT_TRUE(driver::FileExists(undo.Target() + "\\" + kJournal)) << "the killed run left no journal";
    const std::vector<std::string> manifest = install::ManifestFiles();
    for (size_t i = 0; i < manifest.size(); ++i) {
        const std::optional<std::string> earlier = undo.EarlierContent(manifest[i]);
        const std::string path = undo.Target() + "\\" + manifest[i];
        if (i < written) {
            EXPECT_TRUE(driver::ReadFile(path) == driver::ReadFile(install::PayloadDir() + "\\" + manifest[i]))
                << manifest[i] << " was not written";
        }
        if (!earlier) continue;
        if (i < written) {
            EXPECT_EQ(driver::FileExists(path + kUndoSuffix) ? driver::ReadFile(path + kUndoSuffix) : "(none)",
                      *earlier)
                << "the earlier " << manifest[i] << " is not beside its name";
        } else {
            EXPECT_EQ(driver::ReadFile(path), *earlier) << manifest[i] << " was touched before its turn";
            EXPECT_FALSE(driver::FileExists(path + kUndoSuffix)) << manifest[i];
        }
    }

    stephold::StepHold checking("check", 1);
    ASSERT_TRUE(undo.StartAndAccept({&checking}, language));
    ASSERT_TRUE(undo.Reached(checking)) << "the second run never checked its payload";
    EXPECT_EQ(undo.State(), before) << "the earlier installation is not back before the check";
    checking.Release();
    ASSERT_TRUE(undo.FinishSuccessfully()) << "the second run did not install";
    undo.ExpectInstalled(language);
    if (language == 1) {
        EXPECT_EQ(undo.Locale(), "DLL");
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, InstallUndoKill, ::testing::Values(Earlier::kEnglish, Earlier::kNone),
                         [](const auto& info) { return std::string(EarlierName(info.param)); });

// The undo information of a killed run belongs to its folder: a run into another folder installs
// there and leaves the killed run's journal and files as they are.
TEST(InstallUndoNextRun, ARunIntoAnotherFolderLeavesAKilledRunsJournalAlone) {
    const int language = LanguageOfLocale();
    UndoRun killed("killed-here");
    ASSERT_EQ(killed.MakeEarlier(Earlier::kEnglish), "");
    KillAfter(killed, 11, language);
    ASSERT_TRUE(driver::FileExists(killed.Target() + "\\" + kJournal)) << "the killed run left no journal";
    const std::string left = killed.State();

    UndoRun other("killed-elsewhere");
    ASSERT_EQ(other.MakeEarlier(Earlier::kNone), "");
    ASSERT_TRUE(other.StartAndAccept({}, language));
    ASSERT_TRUE(other.FinishSuccessfully());
    other.ExpectInstalled(language);
    EXPECT_EQ(killed.State(), left) << "the run into another folder changed the killed run's folder";
}

// A file that the rules of the language delete, one this installation has just written, is held
// by another program when the rules come: the installation fails, and its undo cannot take that
// name back while it is held. What it could not put back, the next run into the folder does,
// before its check, and then installs.
TEST(InstallUndoNextRun, FinishesAnUndoThatAHeldFileStopped) {
    const int language = LanguageOfLocale();
    UndoRun undo("blocked");
    // An installation of the other language, which holds an earlier file under that name.
    ASSERT_EQ(undo.MakeEarlier(language == 0 ? Earlier::kEnglish : Earlier::kPolish), "");
    const std::string before = undo.State();
    stephold::StepHold copied("file", static_cast<int>(install::ManifestFiles().size()) + 1);
    ASSERT_TRUE(undo.StartAndAccept({&copied}, language));
    ASSERT_TRUE(undo.Reached(copied)) << "the copy never came to its end";
    HeldOpen held(undo.Target() + (language == 0 ? "\\Tekon42e.hlp" : "\\TEKON42.HLP"));
    ASSERT_TRUE(held.Held());
    copied.Release();
    std::optional<std::vector<std::wstring>> lines = undo.FailedLines();
    held.Close();
    ASSERT_TRUE(lines.has_value()) << "the installation did not fail";
    EXPECT_EQ(*lines, FailureLines(language, kOutcome[language].rulesFailed));
    driver::Click(undo.Run()[IDC_BTNKONIEC]);
    ASSERT_TRUE(undo.Run().Process().WaitExit(10000));

    stephold::StepHold checking("check", 1);
    ASSERT_TRUE(undo.StartAndAccept({&checking}, language));
    ASSERT_TRUE(undo.Reached(checking)) << "the second run never checked its payload";
    EXPECT_EQ(undo.State(), before) << "the earlier installation is not back before the check";
    checking.Release();
    ASSERT_TRUE(undo.FinishSuccessfully()) << "the second run did not install";
    undo.ExpectInstalled(language);
}

}  // namespace

// ---- The hold of the installation after the files-in-use box ----

namespace {

// Retry in the box of files that cannot be replaced goes on to the copy inside the installation's
// hold again, so the end of the session is refused meanwhile, as in a copy without the box.
TEST(InstallUndoHold, TheCopyAfterRetryRefusesTheEndOfTheSession) {
    const int language = LanguageOfLocale();
    UndoRun undo("retry");
    ASSERT_EQ(undo.MakeEarlier(Earlier::kPolish), "");
    auto held = std::make_unique<HeldOpen>(undo.Target() + "\\tekon42.exe");
    ASSERT_TRUE(held->Held());
    stephold::StepHold copying("file", 2);
    ASSERT_TRUE(undo.StartAndAccept({&copying}, language));
    SetupRun& run = undo.Run();
    HWND box = driver::WaitDialog(run.Process(), L"#32770", L"Błąd");
    ASSERT_NE(box, nullptr) << "no box for the held file";
    ASSERT_EQ(BoxText(box).substr(0, wcslen(kFilesFirst[language])), kFilesFirst[language]);

    held.reset();
    // No wait for the program's answer: a message sent to it at the step lets it go on.
    driver::Click(driver::Control(box, IDRETRY));
    ASSERT_TRUE(driver::WaitGone(box));
    ASSERT_TRUE(undo.Reached(copying)) << "the copy did not begin after Retry";
    EXPECT_EQ(stephold::Ask(run.Form(), WM_QUERYENDSESSION, 0, static_cast<LPARAM>(ENDSESSION_LOGOFF)), 0)
        << "the end of the session during the copy after Retry";
    copying.Release();
    ASSERT_TRUE(undo.FinishSuccessfully());
    undo.ExpectInstalled(language);
}

}  // namespace
