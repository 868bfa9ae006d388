// The check before the first write: room on the target's volume for the payload, and every file
// of an earlier installation replaceable. The Restart Manager, which names the programs that hold
// files, is replaced through the test program's import table (its GetProcAddress) where a row
// needs a name: Wine's names none.
#include <gtest/gtest.h>
#include <windows.h>

// After windows.h, whose types it uses.
#include <restartmanager.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "Driver.h"
#include "ExtractSupport.h"
#include "Fixture.h"
#include "ImportHook.h"
#include "tools/Extract.h"
#include "tools/Install.h"
#include "tools/Manifest.h"
#include "tools/WriteCheck.h"
#include "ui/Gauge.h"

namespace {

using extract_test::FileHolder;
using extract_test::FilesUnder;

// ex_small: one.txt 101, dane\sub\two.bin 200000, empty.dat 0, "four - 4.txt" 104, file.lst 67.
const ULONGLONG kPayloadSizes[] = {101, 200000, 0, 104, 67};

// What the payload takes on the volume of folder: each file in whole clusters, and the journal's
// one cluster (its few lines).
ULONGLONG PayloadOnDisk(const std::string& folder) {
    DWORD sectors = 0, bytes = 0, free = 0, total = 0;
    EXPECT_TRUE(GetDiskFreeSpaceA((folder.substr(0, 3)).c_str(), &sectors, &bytes, &free, &total));
    const ULONGLONG cluster = static_cast<ULONGLONG>(sectors) * bytes;
    ULONGLONG taken = cluster;
    for (ULONGLONG size : kPayloadSizes) taken += (size + cluster - 1) / cluster * cluster;
    return taken;
}

std::vector<std::string> Paths(const std::string& folder, const std::vector<std::string>& files) {
    std::vector<std::string> paths;
    for (const std::string& file : files) paths.push_back(folder + "\\" + file);
    return paths;
}

void MakeFolders(const driver::TempDir& dir) {
    CreateDirectoryA((dir / "dane").c_str(), nullptr);
    CreateDirectoryA((dir / "dane\\sub").c_str(), nullptr);
}

struct CheckCase {
    const char* name;
    // Puts an earlier installation in the way; may keep something alive until the check ran.
    std::function<void(const driver::TempDir& dir, std::shared_ptr<void>& keep)> prepare;
    TWriteCheck::TOutcome outcome;
    std::vector<std::string> files;  // relative to the target
};

void PrintTo(const CheckCase& row, std::ostream* out) { *out << row.name; }

void Nothing(const driver::TempDir&, std::shared_ptr<void>&) {}

void EarlierInstallation(const driver::TempDir& dir, std::shared_ptr<void>&) {
    MakeFolders(dir);
    driver::WriteFile(dir / "one.txt", std::string(50, 'o'));
    driver::WriteFile(dir / "dane\\sub\\two.bin", std::string(300000, 't'));  // larger than the new one
}

void ReadOnlyEarlierFile(const driver::TempDir& dir, std::shared_ptr<void>&) {
    driver::WriteFile(dir / "four - 4.txt", "old");
    SetFileAttributesA((dir / "four - 4.txt").c_str(), FILE_ATTRIBUTE_READONLY);
}

void FolderInThePlaceOfAFile(const driver::TempDir& dir, std::shared_ptr<void>&) {
    CreateDirectoryA((dir / "empty.dat").c_str(), nullptr);
}

void HeldEarlierFile(const driver::TempDir& dir, std::shared_ptr<void>& keep) {
    driver::WriteFile(dir / "one.txt", "old");
    keep = std::make_shared<FileHolder>(dir / "one.txt");
}

// A file under the name an earlier file would go aside to, of no journal.
void FileLeftAside(const driver::TempDir& dir, std::shared_ptr<void>&) {
    driver::WriteFile(dir / "one.txt", "old");
    driver::WriteFile(dir / "one.txt.t42undo", "left");
}

void EveryFileReadOnly(const driver::TempDir& dir, std::shared_ptr<void>&) {
    MakeFolders(dir);
    for (const char* file : {"one.txt", "dane\\sub\\two.bin", "empty.dat", "four - 4.txt", "file.lst"}) {
        driver::WriteFile(dir / file, "old");
        SetFileAttributesA((dir / file).c_str(), FILE_ATTRIBUTE_READONLY);
    }
}

// The room needed is the whole payload's in every row: the earlier files stay until the end, so
// the installation can be undone, and nothing they take is freed before.
const CheckCase kCheckCases[] = {
    {"EmptyFolder", Nothing, TWriteCheck::kReady, {}},
    {"OverAnEarlierInstallation", EarlierInstallation, TWriteCheck::kReady, {}},
    {"ReadOnlyEarlierFile", ReadOnlyEarlierFile, TWriteCheck::kFilesLocked, {"four - 4.txt"}},
    {"FolderInThePlaceOfAFile", FolderInThePlaceOfAFile, TWriteCheck::kFilesLocked, {"empty.dat"}},
    // Wine's Restart Manager names no program: the file is listed.
    {"HeldEarlierFile", HeldEarlierFile, TWriteCheck::kFilesLocked, {"one.txt"}},
    {"FileLeftAside", FileLeftAside, TWriteCheck::kFilesLocked, {"one.txt.t42undo"}},
    {"EveryFileReadOnly",
     EveryFileReadOnly,
     TWriteCheck::kFilesLocked,
     {"one.txt", "dane\\sub\\two.bin", "empty.dat", "four - 4.txt", "file.lst"}},
};

class WriteCheckCases : public ::testing::TestWithParam<CheckCase> {};

TEST_P(WriteCheckCases, OutcomeRoomAndFiles) {
    const CheckCase& row = GetParam();
    FixtureModule module("ex_small");
    driver::TempDir dir("check");
    std::shared_ptr<void> keep;
    row.prepare(dir, keep);
    const std::vector<std::string> before = FilesUnder(dir.Path());

    TWriteCheck check = CheckBeforeWriting(module.Get(), dir.Path());
    keep.reset();

    EXPECT_EQ(check.outcome, row.outcome);
    EXPECT_EQ(check.needed, PayloadOnDisk(dir.Path()));
    EXPECT_GT(check.free, 0u);
    EXPECT_EQ(check.files, Paths(dir.Path(), row.files));
    EXPECT_EQ(FilesUnder(dir.Path()), before) << "the check changed the folder";
    for (const std::string& file : FilesUnder(dir.Path())) {
        SetFileAttributesA((dir / file).c_str(), FILE_ATTRIBUTE_NORMAL);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, WriteCheckCases, ::testing::ValuesIn(kCheckCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Of the shipped payload's files, all read-only, the first five of the manifest are listed.
TEST(WriteCheck, AtMostFiveFilesAreListed) {
    extract_test::SetupModule setup;
    driver::TempDir dir("check");
    TGauge gauge;
    ASSERT_TRUE(ExtractAllFiles(setup.Get(), dir.Path(), gauge));
    const std::vector<std::string> files = FilesUnder(dir.Path());
    ASSERT_GT(files.size(), kListedFiles);
    for (const std::string& file : files) SetFileAttributesA((dir / file).c_str(), FILE_ATTRIBUTE_READONLY);

    TWriteCheck check = CheckBeforeWriting(setup.Get(), dir.Path());

    for (const std::string& file : files) SetFileAttributesA((dir / file).c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(check.outcome, TWriteCheck::kFilesLocked);
    TStringList manifest;
    LoadManifest(setup.Get(), "file_lst", manifest);
    std::vector<std::string> firstFive;
    for (int i = 0; i < 5; ++i) firstFive.push_back(dir / manifest.Strings(i));
    EXPECT_EQ(check.files, firstFive);
}

// A target whose folders do not exist yet: the room is that of the nearest folder that does.
TEST(WriteCheck, ATargetNotMadeYetIsMeasuredOnItsNearestFolder) {
    FixtureModule module("ex_small");
    driver::TempDir dir("check");
    TWriteCheck check = CheckBeforeWriting(module.Get(), dir / "not\\made\\yet");
    EXPECT_EQ(check.outcome, TWriteCheck::kReady);
    EXPECT_EQ(check.needed, PayloadOnDisk(dir.Path()));
    EXPECT_GT(check.free, 0u);
    EXPECT_FALSE(driver::DirExists(dir / "not"));
}

// The installed application opens its files through single-byte calls: every path the
// installation writes, its temporary names included, must have fewer than MAX_PATH characters.
// ex_small's deepest name is "dane\sub\two.bin", 16 characters, 24 with ".t42undo": a target of
// 259 - 1 - 24 = 234 characters is the longest that fits.
TEST(WriteCheck, ATargetTooLongForTheDeepestFileIsRefusedWithTheLongestThatFits) {
    FixtureModule module("ex_small");
    driver::TempDir dir("check");
    struct Row {
        size_t length;
        TWriteCheck::TOutcome outcome;
    };
    for (const Row& row :
         {Row{234, TWriteCheck::kReady}, Row{235, TWriteCheck::kTooLong}, Row{250, TWriteCheck::kTooLong}}) {
        std::string target = dir / "t";
        target += std::string(row.length - target.size(), 'x');
        ASSERT_EQ(target.size(), row.length);
        TWriteCheck check = CheckBeforeWriting(module.Get(), target);
        EXPECT_EQ(check.outcome, row.outcome) << row.length;
        if (row.outcome == TWriteCheck::kTooLong) EXPECT_EQ(check.longestTarget, 234u) << row.length;
        EXPECT_EQ(FilesUnder(dir.Path()), std::vector<std::string>{}) << "the check made something";
    }
}

// A file that a language rule deletes or renames onto is checked as the payload's own files are:
// over an earlier English installation, a read-only "tekon42.dll" stops a Polish installation,
// whose first rule deletes it, before anything is written.
TEST(WriteCheck, AFileThatARuleDeletesIsCheckedToo) {
    extract_test::SetupModule setup;
    driver::TempDir dir("check");
    driver::WriteFile(dir / "tekon42.dll", "the English module");
    SetFileAttributesA((dir / "tekon42.dll").c_str(), FILE_ATTRIBUTE_READONLY);
    for (int language : {0, 1}) {
        TWriteCheck check = CheckPlan(PlanInstallation(setup.Get(), dir.Path(), language, HKEY_CURRENT_USER, ""));
        EXPECT_EQ(check.outcome, TWriteCheck::kFilesLocked) << language;
        EXPECT_EQ(check.files, std::vector<std::string>{dir / "tekon42.dll"}) << language;
    }
    EXPECT_EQ(CheckBeforeWriting(setup.Get(), dir.Path()).outcome, TWriteCheck::kReady)
        << "the payload alone does not touch it";
    SetFileAttributesA((dir / "tekon42.dll").c_str(), FILE_ATTRIBUTE_NORMAL);
}

// The Restart Manager as Windows answers for a file that a program holds.
ImportHook* procHook = nullptr;
std::vector<std::wstring> registered;
int sessionsOpen = 0;

DWORD WINAPI StartSession(DWORD* session, DWORD, WCHAR* key) {
    *session = 42;
    key[0] = L'\0';
    ++sessionsOpen;
    return ERROR_SUCCESS;
}

DWORD WINAPI RegisterResources(DWORD session, UINT count, LPCWSTR* files, UINT, RM_UNIQUE_PROCESS*, UINT, LPCWSTR*) {
    if (session != 42) return ERROR_INVALID_HANDLE;
    for (UINT i = 0; i < count; ++i) registered.push_back(files[i]);
    return ERROR_SUCCESS;
}

DWORD WINAPI GetList(DWORD session, UINT* needed, UINT* count, RM_PROCESS_INFO* found, LPDWORD reasons) {
    if (session != 42) return ERROR_INVALID_HANDLE;
    const wchar_t* const kNames[] = {L"Holder of files", L"Holder of files", L"Tekon42"};
    *needed = 3;
    *reasons = 0;
    if (*count < 3) {
        *count = 0;
        return ERROR_MORE_DATA;
    }
    *count = 3;
    for (int i = 0; i < 3; ++i) {
        found[i] = RM_PROCESS_INFO{};
        lstrcpyW(found[i].strAppName, kNames[i]);
    }
    return ERROR_SUCCESS;
}

DWORD WINAPI EndSession(DWORD session) {
    if (session == 42) --sessionsOpen;
    return ERROR_SUCCESS;
}

FARPROC WINAPI RestartManagerAsWindows(HMODULE module, LPCSTR name) {
    const std::pair<const char*, void*> kStandIns[] = {
        {"RmStartSession", reinterpret_cast<void*>(&StartSession)},
        {"RmRegisterResources", reinterpret_cast<void*>(&RegisterResources)},
        {"RmGetList", reinterpret_cast<void*>(&GetList)},
        {"RmEndSession", reinterpret_cast<void*>(&EndSession)},
    };
    if (HIWORD(reinterpret_cast<UINT_PTR>(name))) {
        for (const auto& [function, standIn] : kStandIns) {
            if (lstrcmpA(name, function) == 0) return reinterpret_cast<FARPROC>(standIn);
        }
    }
    return reinterpret_cast<decltype(&GetProcAddress)>(procHook->Original())(module, name);
}

TEST(WriteCheck, ProgramsThatHoldFilesAreNamedOnceEach) {
    FixtureModule module("ex_small");
    driver::TempDir dir("check");
    driver::WriteFile(dir / "one.txt", "old");
    driver::WriteFile(dir / "four - 4.txt", "old");  // replaceable: not asked about
    FileHolder holder(dir / "one.txt");
    registered.clear();
    sessionsOpen = 0;
    TWriteCheck check;
    {
        ImportHook windows("kernel32.dll", "GetProcAddress", reinterpret_cast<void*>(&RestartManagerAsWindows));
        procHook = &windows;
        check = CheckBeforeWriting(module.Get(), dir.Path());
        procHook = nullptr;
    }
    holder.Release();

    EXPECT_EQ(check.outcome, TWriteCheck::kFilesInUse);
    EXPECT_EQ(check.programs, (std::vector<std::wstring>{L"Holder of files", L"Tekon42"}));
    EXPECT_EQ(registered, std::vector<std::wstring>{driver::Widen(dir / "one.txt")});
    EXPECT_EQ(sessionsOpen, 0) << "the Restart Manager's session was left open";
    EXPECT_EQ(WriteCheckText(check, 0),
              L"Instalator nie może zastąpić plików, których używają te programy:\r"
              L"Holder of files\rTekon42\rZamknij je i naciśnij Ponów próbę.");
    EXPECT_EQ(WriteCheckText(check, 1),
              L"Setup cannot replace files that these programs are using:\rHolder of files\rTekon42\r"
              L"Close them and press Retry.");
}

// The boxes' texts, in both languages: megabytes needed rounded up, free rounded down.
TEST(WriteCheck, TextsOfTheBoxes) {
    TWriteCheck room;
    room.outcome = TWriteCheck::kNoRoom;
    room.needed = 2 * 1048576 + 1;
    room.free = 2 * 1048576 - 1;
    EXPECT_EQ(WriteCheckText(room, 0),
              L"Na dysku jest za mało wolnego miejsca: potrzeba 3 MB, wolne 1 MB. \r"
              L"Wybierz inny folder lub zwolnij miejsce.");
    EXPECT_EQ(WriteCheckText(room, 1),
              L"There is not enough free space on the disk: 3 MB needed, 1 MB free. \r"
              L"Choose another folder or free some space.");
    TWriteCheck files;
    files.outcome = TWriteCheck::kFilesLocked;
    files.files = {"C:\\T42\\a.txt", "C:\\T42\\b.txt"};
    EXPECT_EQ(WriteCheckText(files, 0),
              L"Instalator nie może zastąpić tych plików:\rC:\\T42\\a.txt\rC:\\T42\\b.txt\rSprawdź je i naciśnij "
              L"Ponów próbę.");
    EXPECT_EQ(WriteCheckText(files, 1),
              L"Setup cannot replace these files:\rC:\\T42\\a.txt\rC:\\T42\\b.txt\rCheck them and press Retry.");
    EXPECT_EQ(WriteCheckText(TWriteCheck{}, 1), L"");
}

}  // namespace
