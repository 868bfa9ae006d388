// The extraction as another program and the file system see it at the moment each file is
// closed: a file being written refuses every other opener, and a write error that shows only at
// the close (as a network share reports a deferred write) fails the copy. CloseHandle is watched
// through the test program's import table, for the extraction's calls.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Driver.h"
#include "ExtractSupport.h"
#include "Fixture.h"
#include "ImportHook.h"
#include "tools/Extract.h"
#include "ui/Gauge.h"

namespace {

using extract_test::FilesUnder;

// What the stand-in for CloseHandle saw of the files below one folder.
struct CloseWatch {
    std::wstring folder;    // lower case, as part of a final path
    std::wstring failName;  // a file whose close reports a write error (lower case), or ""
    std::vector<std::wstring> closed;
    std::vector<std::wstring> openedMeanwhile;  // files another opener could open before the close
    std::vector<DWORD> refusals;                // the errors of the others' opens
};

CloseWatch* watch = nullptr;
ImportHook* hook = nullptr;

std::wstring Lower(std::wstring text) {
    CharLowerW(text.data());
    return text;
}

BOOL WINAPI WatchingCloseHandle(HANDLE handle) {
    auto close = reinterpret_cast<BOOL(WINAPI*)(HANDLE)>(hook->Original());
    wchar_t buffer[1024];
    DWORD length = GetFinalPathNameByHandleW(handle, buffer, 1024, FILE_NAME_NORMALIZED);
    if (!watch || length == 0 || length >= 1024) return close(handle);
    std::wstring path(buffer, length);
    std::wstring lower = Lower(path);
    if (lower.find(watch->folder) == std::wstring::npos) return close(handle);

    std::wstring name = lower.substr(lower.find_last_of(L'\\') + 1);
    watch->closed.push_back(name);
    // Another program opening the file while it is being written, as permissively as it can.
    HANDLE other = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (other != INVALID_HANDLE_VALUE) {
        watch->openedMeanwhile.push_back(name);
        close(other);
    } else {
        watch->refusals.push_back(GetLastError());
    }
    BOOL closed = close(handle);
    if (name == watch->failName) {
        SetLastError(ERROR_UNEXP_NET_ERR);  // "An unexpected network error occurred."
        return FALSE;
    }
    return closed;
}

class ExtractClose : public ::testing::Test {
protected:
    void SetUp() override {
        watch_.folder = Lower(driver::Widen(dir_.Path()));
        watch_.folder = watch_.folder.substr(watch_.folder.find_last_of(L'\\'));  // "\t42-close-..."
        hook = &hook_;
        watch = &watch_;
    }
    void TearDown() override {
        watch = nullptr;
        hook = nullptr;
    }
    driver::TempDir dir_{"close"};
    CloseWatch watch_;
    ImportHook hook_{"kernel32.dll", "CloseHandle", reinterpret_cast<void*>(&WatchingCloseHandle)};
};

TEST_F(ExtractClose, AFileBeingWrittenRefusesEveryOtherOpener) {
    FixtureModule module("ex_small");
    TGauge gauge;
    ASSERT_TRUE(ExtractAllFiles(module.Get(), dir_.Path(), gauge));
    watch = nullptr;

    // Each file under its own name. The manifest lists its own copy, which is written and goes as
    // it closes at the end; then the journal, which a first installation keeps open until then.
    EXPECT_EQ(watch_.closed, (std::vector<std::wstring>{L"one.txt", L"two.bin", L"empty.dat", L"four - 4.txt",
                                                        L"file.lst", L"~t42setup.undo"}));
    // The journal, written whole before the first file, may be read meanwhile; nothing else.
    EXPECT_EQ(watch_.openedMeanwhile, std::vector<std::wstring>{L"~t42setup.undo"})
        << "opened by another while being written";
    EXPECT_EQ(watch_.refusals, std::vector<DWORD>(watch_.closed.size() - 1, ERROR_SHARING_VIOLATION));
}

TEST_F(ExtractClose, AWriteErrorAtTheCloseFailsTheCopyAndKeepsTheEarlierFile) {
    FixtureModule module("ex_small");
    driver::WriteFile(dir_ / "file.lst", "the user's own");
    ASSERT_TRUE(CreateDirectoryA((dir_ / "dane").c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryA((dir_ / "dane\\sub").c_str(), nullptr));
    driver::WriteFile(dir_ / "dane\\sub\\two.bin", "the earlier installation's");
    watch_.failName = L"two.bin";
    TGauge gauge;

    EXPECT_FALSE(ExtractAllFiles(module.Get(), dir_.Path(), gauge));
    watch = nullptr;

    EXPECT_EQ(gauge.Progress(), 1) << "only the file before counts as copied";
    // The earlier file went aside; the new one was written under the name. The earlier file, open
    // since it went aside, is let go before it is renamed back.
    EXPECT_EQ(watch_.closed, (std::vector<std::wstring>{L"~t42setup.undo", L"one.txt", L"two.bin", L"two.bin.t42undo"}))
        << "the run stops there";
    EXPECT_EQ(FilesUnder(dir_.Path()), (std::vector<std::string>{"dane\\sub\\two.bin", "file.lst"}))
        << "the folder is not as before";
    EXPECT_EQ(driver::ReadFile(dir_ / "dane\\sub\\two.bin"), "the earlier installation's");
    EXPECT_EQ(driver::ReadFile(dir_ / "file.lst"), "the user's own");
}

// Where nothing stood under the name, the file written there is removed again, and so is every
// file and folder the copy made before it.
TEST_F(ExtractClose, AWriteErrorAtTheCloseOfANewFileLeavesNoFileUnderItsName) {
    FixtureModule module("ex_small");
    watch_.failName = L"two.bin";
    TGauge gauge;

    EXPECT_FALSE(ExtractAllFiles(module.Get(), dir_.Path(), gauge));
    watch = nullptr;

    EXPECT_EQ(gauge.Progress(), 1);
    EXPECT_EQ(watch_.closed, (std::vector<std::wstring>{L"one.txt", L"two.bin", L"~t42setup.undo"}));
    EXPECT_EQ(FilesUnder(dir_.Path()), std::vector<std::string>{}) << "the file written before stayed";
    EXPECT_FALSE(driver::DirExists(dir_ / "dane")) << "the folders made stayed";
}

}  // namespace
