#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Driver.h"
#include "ExtractSupport.h"
#include "Fixture.h"
#include "tools/Extract.h"
#include "ui/Gauge.h"

// Faults that need more than a test process can set up by itself. tests/support/extract_faults.sh
// runs these in their own CTest entries: a tiny full drive, and an unprivileged user (Wine as
// root writes into read-only files). In the ordinary unit runs they skip and say why.
namespace {

using extract_test::FilesUnder;

// A disk of 64 KiB: the second file of ex_small (200000 bytes) cannot fit. Wine's WriteFile then
// reports success with fewer bytes written; only the count shows the failure. Everything is put
// back: the part written and the file before it go, and the earlier file and the user's
// "file.lst" are as they were.
TEST(ExtractFault, ShortWriteOnAFullDisk) {
    std::string drive = driver::Env("T42_FULL_DRIVE");
    if (drive.empty()) GTEST_SKIP() << "no full drive here: extract.fulldisk maps one where mounting is allowed";
    FixtureModule module("ex_small");
    std::string target = drive + "\\t42-" + std::to_string(GetCurrentProcessId());
    for (bool earlier : {true, false}) {
        SCOPED_TRACE(earlier ? "over an earlier file" : "where no file stood");
        ASSERT_TRUE(CreateDirectoryA(target.c_str(), nullptr));
        driver::WriteFile(target + "\\file.lst", "the user's own");
        ASSERT_TRUE(CreateDirectoryA((target + "\\dane").c_str(), nullptr));
        ASSERT_TRUE(CreateDirectoryA((target + "\\dane\\sub").c_str(), nullptr));
        if (earlier) driver::WriteFile(target + "\\dane\\sub\\two.bin", "the earlier installation's");
        TGauge gauge;

        EXPECT_FALSE(ExtractAllFiles(module.Get(), target, gauge));

        std::vector<std::string> left{"file.lst"};
        if (earlier) left.insert(left.begin(), "dane\\sub\\two.bin");
        EXPECT_EQ(FilesUnder(target), left);
        if (earlier) {
            EXPECT_EQ(driver::ReadFile(target + "\\dane\\sub\\two.bin"), "the earlier installation's")
                << "the earlier file was replaced by a partly written one";
        }
        EXPECT_EQ(driver::ReadFile(target + "\\file.lst"), "the user's own");
        EXPECT_EQ(gauge.Progress(), 1);
        EXPECT_EQ(gauge.MaxValue(), 5);

        for (const char* file : {"\\dane\\sub\\two.bin", "\\file.lst"}) DeleteFileA((target + file).c_str());
        for (const char* folder : {"\\dane\\sub", "\\dane", ""}) RemoveDirectoryA((target + folder).c_str());
    }
}

// True when this process can write into a file that has the read-only attribute.
bool ReadOnlyIgnored(const std::string& path) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    CloseHandle(file);
    return true;
}

TEST(ExtractFault, ReadOnlyFileInTheWay) {
    FixtureModule module("ex_small");
    driver::TempDir dir("readonly");
    driver::WriteFile(dir / "one.txt", "old");
    driver::WriteFile(dir / "file.lst", "the user's own");
    SetFileAttributesA((dir / "one.txt").c_str(), FILE_ATTRIBUTE_READONLY);
    if (ReadOnlyIgnored(dir / "one.txt")) {
        SetFileAttributesA((dir / "one.txt").c_str(), FILE_ATTRIBUTE_NORMAL);
        if (!driver::Env("T42_READONLY_ENFORCED").empty()) FAIL() << "read-only file written as this user";
        GTEST_SKIP() << "this user writes into read-only files (Wine as root): extract.readonly runs this case "
                        "as an unprivileged user";
    }
    TGauge gauge;

    EXPECT_FALSE(ExtractAllFiles(module.Get(), dir.Path(), gauge));

    EXPECT_EQ(driver::ReadFile(dir / "one.txt"), "old");
    EXPECT_EQ(FilesUnder(dir.Path()), (std::vector<std::string>{"file.lst", "one.txt"}));
    EXPECT_EQ(driver::ReadFile(dir / "file.lst"), "the user's own");
    EXPECT_EQ(gauge.Progress(), 0);
    EXPECT_EQ(gauge.MaxValue(), 5);
    SetFileAttributesA((dir / "one.txt").c_str(), FILE_ATTRIBUTE_NORMAL);
}

}  // namespace
