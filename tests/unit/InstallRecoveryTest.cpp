// A run that was killed part way leaves its journal and the earlier files beside their names; the
// next run into the folder puts the earlier installation back from them. A killed run is taken
// here as a copy of its folder at one moment of the copy: what the disk would hold had the
// process ended there.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Driver.h"
#include "ExtractSupport.h"
#include "Fixture.h"
#include "tools/Install.h"

namespace {

using extract_test::FilesUnder;

// Every file and folder below folder, each with its attributes and content.
std::vector<std::string> Tree(const std::string& folder) {
    std::vector<std::string> entries;
    driver::WalkTree(folder, [&](const std::string& relative, const WIN32_FIND_DATAA& entry) {
        const bool isFolder = (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        const DWORD kept = entry.dwFileAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
        entries.push_back(relative + " " + std::to_string(kept) + " " +
                          (isFolder ? "<folder>" : driver::ReadFile(folder + "\\" + relative)));
    });
    return entries;
}

void CopyTree(const std::string& from, const std::string& to) {
    CreateDirectoryA(to.c_str(), nullptr);
    driver::WalkTree(from, [&](const std::string& relative, const WIN32_FIND_DATAA& entry) {
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            CreateDirectoryA((to + "\\" + relative).c_str(), nullptr);
        } else {
            CopyFileA((from + "\\" + relative).c_str(), (to + "\\" + relative).c_str(), FALSE);
            // As the disk holds them: Wine 10's CopyFile does not carry the hidden attribute over.
            SetFileAttributesA((to + "\\" + relative).c_str(), entry.dwFileAttributes);
        }
    });
}

// An earlier installation of ex_small's files, in other letter cases, one hidden, and a file of
// the user's: what the recovery must bring back.
void EarlierInstallation(const driver::TempDir& dir) {
    CreateDirectoryA((dir / "dane").c_str(), nullptr);
    driver::WriteFile(dir / "ONE.TXT", "the earlier one");
    driver::WriteFile(dir / "four - 4.txt", "the earlier four");
    SetFileAttributesA((dir / "four - 4.txt").c_str(), FILE_ATTRIBUTE_HIDDEN);
    driver::WriteFile(dir / "keep.txt", "the user's own");
}

// Killed at each moment of the copy (after each piece the installation answers the system at),
// then recovered: the folder is the earlier installation, and no journal or aside file is left.
TEST(RecoverInterruptedInstallation, PutsTheEarlierInstallationBackFromAnyMomentOfTheCopy) {
    FixtureModule module("ex_small");
    for (int moment = 1; moment <= 4; ++moment) {
        driver::TempDir dir("recover");
        EarlierInstallation(dir);
        const std::vector<std::string> before = Tree(dir.Path());
        driver::TempDir killed("recover-killed");
        const std::string copy = killed / "target";
        TInstallPlan plan = PlanInstallation(module.Get(), dir.Path(), kNoLanguageRules, HKEY_CURRENT_USER, "");
        int pieces = 0;
        TInstallCallbacks callbacks;
        callbacks.answer = [&](const char* step) {
            if (std::string(step) == "piece" && ++pieces == moment) CopyTree(dir.Path(), copy);
        };
        ASSERT_EQ(RunInstallation(plan, callbacks), TInstallOutcome::kSucceeded);
        ASSERT_TRUE(driver::FileExists(copy + "\\" + kJournalName)) << "moment " << moment;

        EXPECT_TRUE(RecoverInterruptedInstallation(copy, HKEY_CURRENT_USER, "")) << "moment " << moment;
        EXPECT_EQ(Tree(copy), before) << "moment " << moment;
        for (const std::string& file : FilesUnder(copy)) SetFileAttributesA((copy + "\\" + file).c_str(), 0);
        for (const std::string& file : FilesUnder(dir.Path())) SetFileAttributesA((dir / file).c_str(), 0);
    }
}

// A journal planted in a folder that others can write names only what lies in that folder: a
// name that climbs out of it, or a drive's, is not followed, and the files outside stay.
TEST(RecoverInterruptedInstallation, FollowsNoNameOutOfTheTarget) {
    driver::TempDir dir("recover");
    const std::string target = dir / "target";
    CreateDirectoryA(target.c_str(), nullptr);
    driver::WriteFile(dir / "outside.txt", "not the installation's");
    driver::WriteFile(dir / "outside.txt.t42undo", "planted");
    const std::string outside = dir / "outside.txt";
    driver::WriteFile(target + "\\" + kJournalName,
                      "t42setup journal 1\r\nlocale|0|0|0|1|\r\n"
                      "name|0|..\\outside.txt|\r\n"
                      "name|1|..\\outside.txt|..\\outside.txt\r\n"
                      "name|0|" +
                          outside +
                          "|\r\n"
                          "name|0|C:outside.txt|\r\n");
    EXPECT_TRUE(RecoverInterruptedInstallation(target, HKEY_CURRENT_USER, ""));
    EXPECT_EQ(driver::ReadFile(outside), "not the installation's");
    EXPECT_EQ(driver::ReadFile(dir / "outside.txt.t42undo"), "planted");
    EXPECT_FALSE(driver::FileExists(target + "\\" + kJournalName)) << "the journal stays";
}

// A run into another folder finds no journal there and changes nothing.
TEST(RecoverInterruptedInstallation, LeavesAFolderWithoutAJournalAlone) {
    driver::TempDir dir("recover");
    driver::WriteFile(dir / "one.txt", "mine");
    driver::WriteFile(dir / "one.txt.t42undo", "mine too");
    const std::vector<std::string> before = Tree(dir.Path());
    EXPECT_TRUE(RecoverInterruptedInstallation(dir.Path(), HKEY_CURRENT_USER, ""));
    EXPECT_EQ(Tree(dir.Path()), before);
}

}  // namespace
