#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "Driver.h"
#include "ExtractSupport.h"
#include "Fixture.h"
#include "GaugeForm.h"
#include "tools/Extract.h"
#include "tools/Install.h"

namespace {

using extract_test::Content;
using extract_test::FileHolder;
using extract_test::FilesUnder;

const char kUserManifest[] = "the user's own file.lst";

// Each row runs one fixture into a fresh folder that already holds a "file.lst" of the user's,
// with the gauge standing at 7 of 50, so a row can tell whether the run got that far.
struct FailureCase {
    const char* name;
    const char* fixture;
    std::function<void(const std::string& target)> prepare;  // puts a fault in the way
    bool result;
    std::vector<std::string> filesLeft;  // every file but "file.lst", relative to the target
    bool manifestDeleted;
    int progress;
    int maxValue;
};

void Nothing(const std::string&) {}

// Whole or not at all: after a failure, the folder holds what it held before (the user's
// "file.lst" among it), and the gauge stands where the copy got to.
const FailureCase kFailureCases[] = {
    {"ManifestMissing", "no_manifest", Nothing, false, {}, false, 7, 50},
    {"ManifestWithoutLines", "empty", Nothing, false, {}, false, 0, 50},
    {"OnlyTheVersionLine", "version_only", Nothing, true, {}, true, 0, 0},
    {"MoreThan65535Files", "ex_65536_files", Nothing, false, {}, false, 0, 65536},
    // At the limit the count passes and the run fails at its first file, whose resource is missing.
    {"Exactly65535Files", "ex_65535_files", Nothing, false, {}, false, 0, 65535},
    {"LineOver65535Characters", "ex_line_65536", Nothing, false, {}, false, 1, 3},
    {"LineOf65535Characters", "ex_line_65535", Nothing, false, {}, false, 1, 3},
    {"ResourceOfLine3Missing", "ex_line3_missing", Nothing, false, {}, false, 2, 4},
    // The folders are made before the first file.
    {"FolderCannotBeCreated",
     "ex_small",
     [](const std::string& target) { driver::WriteFile(target + "\\dane", "a file where the folder goes"); },
     false,
     {"dane"},
     false,
     0,
     5},
    {"FileCannotBeCreated",
     "ex_small",
     [](const std::string& target) { CreateDirectoryA((target + "\\one.txt").c_str(), nullptr); },
     false,
     {},
     false,
     0,
     5},
};

void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.name; }

class ExtractFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(ExtractFailure, ResultFilesManifestAndGauge) {
    const FailureCase& c = GetParam();
    FixtureModule module(c.fixture);
    driver::TempDir dir("extract");
    driver::WriteFile(dir / "file.lst", kUserManifest);
    c.prepare(dir.Path());
    GaugeForm form;
    form.Gauge.SetMaxValue(50);
    form.Gauge.SetProgress(7);

    EXPECT_EQ(ExtractAllFiles(module.Get(), dir.Path(), form.Gauge), c.result);

    std::vector<std::string> left = FilesUnder(dir.Path());
    bool manifestLeft = std::find(left.begin(), left.end(), "file.lst") != left.end();
    left.erase(std::remove(left.begin(), left.end(), "file.lst"), left.end());
    EXPECT_EQ(left, c.filesLeft);
    EXPECT_EQ(!manifestLeft, c.manifestDeleted);
    EXPECT_EQ(form.Gauge.Progress(), c.progress);
    EXPECT_EQ(form.Gauge.MaxValue(), c.maxValue);
}

INSTANTIATE_TEST_SUITE_P(Table, ExtractFailure, ::testing::ValuesIn(kFailureCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The small fixture: its lines and the size of each resource, as fixtures.py makes them.
struct SmallFile {
    const char* line;
    int number;  // the line's number, the seed of its content
    size_t size;
};
const SmallFile kSmallFiles[] = {
    {"one.txt", 1, 101}, {"dane\\sub\\two.bin", 2, 200000}, {"empty.dat", 3, 0}, {"four - 4.txt", 4, 104}};

void ExpectSmallFilesWritten(const std::string& target) {
    for (const SmallFile& file : kSmallFiles) {
        EXPECT_EQ(driver::ReadFile(target + "\\" + file.line), Content(file.number, file.size)) << file.line;
    }
}

TEST(ExtractAllFiles, WritesEveryFileWithMissingParentFoldersAndDeletesTheManifestCopy) {
    FixtureModule module("ex_small");
    driver::TempDir dir("extract");
    GaugeForm form;
    std::vector<int> seen;
    form.Gauge.OnRepaint = [&](int percent) { seen.push_back(percent); };

    ASSERT_TRUE(ExtractAllFiles(module.Get(), dir.Path(), form.Gauge));
    ExpectSmallFilesWritten(dir.Path());
    EXPECT_EQ(FilesUnder(dir.Path()),
              (std::vector<std::string>{"dane\\sub\\two.bin", "empty.dat", "four - 4.txt", "one.txt"}));
    EXPECT_EQ(form.Gauge.Progress(), 5);
    EXPECT_EQ(form.Gauge.MaxValue(), 5);
    EXPECT_EQ(seen, (std::vector<int>{0, 20, 40, 60, 80, 100}));
}

TEST(ExtractAllFiles, ReplacesFilesThatExist) {
    FixtureModule module("ex_small");
    driver::TempDir dir("extract");
    CreateDirectoryA((dir / "dane").c_str(), nullptr);
    CreateDirectoryA((dir / "dane\\sub").c_str(), nullptr);
    // Longer than what replaces them: an overwrite that kept the old length would show.
    for (const SmallFile& file : kSmallFiles) driver::WriteFile(dir / file.line, std::string(300000, 'o'));
    TGauge gauge;
    ASSERT_TRUE(ExtractAllFiles(module.Get(), dir.Path(), gauge));
    ExpectSmallFilesWritten(dir.Path());
}

// An installation keeps the first 512 earlier files open while they stand aside, to delete them
// through their handles; the rest go, and come back, by their names. Over 600 earlier files,
// every one is replaced, or every one is back after a failure at the last.
TEST(ExtractAllFiles, OverMoreEarlierFilesThanItKeepsOpen) {
    FixtureModule module("ex_600_files");
    for (bool fails : {false, true}) {
        SCOPED_TRACE(fails ? "failing at the last file" : "succeeding");
        driver::TempDir dir("many");
        std::vector<std::string> names;
        for (int i = 0; i < 600; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "f%03d.txt", i);
            names.push_back(name);
            if (!(fails && i == 599)) driver::WriteFile(dir / name, "earlier " + std::to_string(i));
        }
        if (fails) ASSERT_TRUE(CreateDirectoryA((dir / names.back()).c_str(), nullptr));
        TGauge gauge;

        EXPECT_EQ(ExtractAllFiles(module.Get(), dir.Path(), gauge), !fails);
        std::vector<std::string> expected(names.begin(), names.end() - (fails ? 1 : 0));
        EXPECT_EQ(FilesUnder(dir.Path()), expected) << "a file set aside stayed, or one is missing";
        for (size_t i = 0; i < expected.size(); ++i) {
            const std::string content = driver::ReadFile(dir / expected[i]);
            if (fails) {
                EXPECT_EQ(content, "earlier " + std::to_string(i)) << expected[i];
            } else {
                EXPECT_TRUE(content == Content(static_cast<unsigned>(i + 1), 101 + i)) << expected[i];
            }
        }
    }
}

// A trailing "\" in the folder doubles the separator; the file system takes it.
TEST(ExtractAllFiles, TargetWithTrailingBackslash) {
    FixtureModule module("ex_small");
    driver::TempDir dir("extract");
    TGauge gauge;
    ASSERT_TRUE(ExtractAllFiles(module.Get(), dir.Path() + "\\", gauge));
    ExpectSmallFilesWritten(dir.Path());
    EXPECT_FALSE(driver::FileExists(dir / "file.lst"));
}

// The folder is made by the installation beforehand; extraction makes only sub-folders.
TEST(ExtractAllFiles, TargetFolderThatDoesNotExist) {
    FixtureModule module("ex_small");
    driver::TempDir dir("extract");
    std::string target = dir / "not made";
    TGauge gauge;
    EXPECT_FALSE(ExtractAllFiles(module.Get(), target, gauge));
    EXPECT_FALSE(driver::DirExists(target));
    EXPECT_EQ(gauge.Progress(), 0);
    EXPECT_EQ(gauge.MaxValue(), 5);
}

// The user's own "file.lst" goes with a whole installation, and comes back, under its own
// spelling, with a failed one.
TEST(ExtractAllFiles, UsersOwnManifestGoesOnlyWithAWholeInstallation) {
    for (const char* fixture : {"ex_line3_missing", "ex_small"}) {
        FixtureModule module(fixture);
        driver::TempDir dir("extract");
        driver::WriteFile(dir / "FILE.LST", kUserManifest);
        TGauge gauge;
        const bool whole = ExtractAllFiles(module.Get(), dir.Path(), gauge);
        EXPECT_EQ(whole, std::string(fixture) == "ex_small");
        std::vector<std::string> left = FilesUnder(dir.Path());
        EXPECT_EQ(std::find(left.begin(), left.end(), "FILE.LST") != left.end(), !whole) << fixture;
        if (!whole) EXPECT_EQ(left, std::vector<std::string>{"FILE.LST"});
    }
}

// Another program holds the second file open without sharing: creating it fails with a
// sharing violation, and the run stops there.
TEST(ExtractAllFiles, FileHeldOpenByAnotherProgram) {
    FixtureModule module("ex_small");
    driver::TempDir dir("extract");
    CreateDirectoryA((dir / "dane").c_str(), nullptr);
    CreateDirectoryA((dir / "dane\\sub").c_str(), nullptr);
    FileHolder holder(dir / "dane\\sub\\two.bin");
    TGauge gauge;
    EXPECT_FALSE(ExtractAllFiles(module.Get(), dir.Path(), gauge));
    EXPECT_EQ(gauge.Progress(), 1);
    holder.Release();
    EXPECT_EQ(driver::ReadFile(dir / "dane\\sub\\two.bin"), "") << "the held file was not written";
    EXPECT_FALSE(driver::FileExists(dir / "empty.dat"));
    EXPECT_FALSE(driver::FileExists(dir / "file.lst"));
}

TEST(ExtractResourceFile, WritesOneResourceAndReportsAMissingOne) {
    FixtureModule module("ex_small");
    driver::TempDir dir("extract");
    std::string base = dir.Path() + "\\";
    EXPECT_TRUE(ExtractResourceFile(module.Get(), base, "Dane_Sub_Two_Bin", "a\\b\\c\\two.bin"));
    EXPECT_EQ(driver::ReadFile(dir / "a\\b\\c\\two.bin"), Content(2, 200000));
    EXPECT_TRUE(ExtractResourceFile(module.Get(), base, "EMPTY_DAT", "empty.dat"));
    EXPECT_TRUE(driver::FileExists(dir / "empty.dat"));
    EXPECT_EQ(driver::ReadFile(dir / "empty.dat"), "");
    EXPECT_FALSE(ExtractResourceFile(module.Get(), base, "NO_SUCH_TXT", "x\\no such.txt"));
    EXPECT_FALSE(driver::FileExists(dir / "x\\no such.txt"));
    EXPECT_FALSE(driver::DirExists(dir / "x")) << "a missing resource stops before any folder is made";
}

// The session ends while the system is answered after a piece of a file, over an earlier file:
// before the answer returns, after which Windows may end the program, the folder is as it was,
// and the installation then stops without another change.
TEST(RunInstallation, TheSessionsEndPutsEverythingBackBeforeItIsAnswered) {
    FixtureModule module("ex_small");
    driver::TempDir dir("extract");
    driver::WriteFile(dir / "one.txt", "the earlier one");
    const std::vector<std::string> before = FilesUnder(dir.Path());
    TInstallPlan plan = PlanInstallation(module.Get(), dir.Path(), kNoLanguageRules, HKEY_CURRENT_USER, "");
    int pieces = 0;
    std::vector<std::string> filesAtTheAnswer;
    TInstallCallbacks callbacks;
    callbacks.answer = [&](const char* step) {
        if (std::string(step) != "piece" || ++pieces != 2) return;
        StopInstallation();
        filesAtTheAnswer = FilesUnder(dir.Path());
    };
    EXPECT_EQ(RunInstallation(plan, callbacks), TInstallOutcome::kStopped);
    EXPECT_EQ(pieces, 2) << "the installation went on after the session ended";
    EXPECT_EQ(filesAtTheAnswer, before) << "not everything was back when the session's end was answered";
    EXPECT_EQ(FilesUnder(dir.Path()), before);
    EXPECT_EQ(driver::ReadFile(dir / "one.txt"), "the earlier one");
}

}  // namespace
