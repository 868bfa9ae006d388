// A payload with one file of 384 MiB (_setup_large.exe), installed over an earlier one: the
// window answers the system's "is it responding" checks in the middle of the payload check, which
// reads it all before anything is written, and in the middle of that one file's write. The test
// holds the program at a piece of each (tests/ui/StepHold.h) and asks there, so the moment is the
// same on a fast machine and a slow one.
#include <gtest/gtest.h>

#include <string>

#include "Driver.h"
#include "SetupRun.h"
#include "StepHold.h"
#include "forms/ControlIds.h"

namespace {

using setuprun::LanguageOfLocale;
using setuprun::SetupRun;
using stephold::Ask;
using stephold::HoldEnvironment;
using stephold::StepHold;

const char kLargeFile[] = "fill\\00\\f00000.bin";
const ULONGLONG kLargeSize = 402653184;

// The size of a file as the directory shows it now, or -1 when it does not exist.
LONGLONG FileSize(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return -1;
    return static_cast<LONGLONG>((static_cast<ULONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow);
}

TEST(LargeFile, TheWindowAnswersDuringTheCheckAndTheWrite) {
    const int language = LanguageOfLocale();
    // The large file comes first: the check's third piece and the write's third piece both lie
    // well inside it (pieces of 4 and 8 MiB).
    StepHold checking("check", 3), writing("piece", 3);
    SetupRun run("large");
    run.SetTarget(run.Dir() / "target");
    const std::string large = run.Target() + "\\" + kLargeFile;
    const std::string aside = large + ".t42undo";
    for (const char* folder : {"", "\\fill", "\\fill\\00"}) {
        ASSERT_TRUE(CreateDirectoryA((run.Target() + folder).c_str(), nullptr));
    }
    const std::string earlier = "the earlier installation's";
    driver::WriteFile(large, earlier);
    {
        HoldEnvironment holds({&checking, &writing});
        ASSERT_TRUE(
            run.Start("[T42setup]\r\npath=" + run.Target() + "\r\n", driver::BuildDir() + "\\_setup_large.exe"));
    }
    run.ChooseLanguage(language);
    HWND licence = run.PressNextForLicence(language);
    ASSERT_NE(licence, nullptr);
    ASSERT_TRUE(SetupRun::AcceptLicence(licence));

    // The check runs before the first file is begun: the large one comes first.
    ASSERT_TRUE(checking.WaitReached(run.Process(), [&] { return FileSize(aside) >= 0; }))
        << "the check never stopped to answer between its pieces";
    EXPECT_EQ(FileSize(aside), -1);
    EXPECT_EQ(Ask(run.Form(), WM_NULL), 0) << "the window did not answer during the check";
    EXPECT_EQ(FileSize(aside), -1) << "answered only once the check had ended";
    checking.Release();

    // The new file grows under its name while it is written; the earlier one waits beside it,
    // whole, until the installation ends.
    ASSERT_TRUE(writing.WaitReached(run.Process(), [&] { return FileSize(large) == LONGLONG(kLargeSize); }))
        << "the write never stopped to answer between the file's pieces";
    const LONGLONG before = FileSize(large);
    EXPECT_GT(before, 0);
    EXPECT_LT(before, LONGLONG(kLargeSize));
    EXPECT_EQ(Ask(run.Form(), WM_NULL), 0) << "the window did not answer during the write";
    // Held again at the next piece: at most one more was written meanwhile.
    EXPECT_LT(FileSize(large), LONGLONG(kLargeSize)) << "answered only once the file was written";
    EXPECT_EQ(driver::ReadFile(aside), earlier) << "the earlier file was not kept whole beside the new one";
    writing.Release();

    EXPECT_NE(run.WaitShortcutDialog(300000), nullptr) << "the installation did not end";
    EXPECT_EQ(FileSize(large), static_cast<LONGLONG>(kLargeSize));
    EXPECT_EQ(FileSize(aside), -1) << "the earlier file stayed after the installation";
}

}  // namespace
