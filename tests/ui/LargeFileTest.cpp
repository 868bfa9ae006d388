// A payload with one file of 384 MiB (_setup_large.exe): the window answers the system's "is it
// responding" checks (WM_NULL, SMTO_ABORTIFHUNG, half a second) throughout the payload check,
// which reads it all before anything is written, and throughout that one file's write.
#include <gtest/gtest.h>

#include <string>

#include "Driver.h"
#include "SetupRun.h"
#include "forms/ControlIds.h"

namespace {

using setuprun::LanguageOfLocale;
using setuprun::SetupRun;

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
    SetupRun run("large");
    run.SetTarget(run.Dir() / "target");
    ASSERT_TRUE(run.Start("[T42setup]\r\npath=" + run.Target() + "\r\n", driver::BuildDir() + "\\_setup_large.exe"));
    run.ChooseLanguage(language);
    HWND licence = run.PressNextForLicence(language);
    ASSERT_NE(licence, nullptr);
    ASSERT_TRUE(SetupRun::AcceptLicence(licence));
    const std::string large = run.Target() + "\\" + kLargeFile;
    const std::string part = large + ".t42part";

    // The check runs before the target folder is made; the file grows under its temporary name
    // while it is written.
    int asked = 0, answered = 0, duringCheck = 0, duringWrite = 0;
    DWORD start = GetTickCount();
    while (!run.ShortcutDialogShown() && GetTickCount() - start < 300000) {
        const bool checking = !driver::DirExists(run.Target());
        const LONGLONG before = FileSize(part);
        DWORD_PTR ignored = 0;
        ++asked;
        const bool answer = SendMessageTimeoutW(run.Form(), WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 500, &ignored) != 0;
        answered += answer ? 1 : 0;
        const bool stillChecking = !driver::DirExists(run.Target());
        const LONGLONG after = FileSize(part);
        if (answer && checking && stillChecking) ++duringCheck;
        if (answer && before >= 0 && after >= 0 && static_cast<ULONGLONG>(after) < kLargeSize) ++duringWrite;
        Sleep(50);
    }
    EXPECT_TRUE(run.ShortcutDialogShown()) << "the installation did not end";
    EXPECT_EQ(answered, asked) << "the window did not answer the system within half a second";
    EXPECT_GE(duringCheck, 2) << "answers while the payload was checked";
    EXPECT_GE(duringWrite, 2) << "answers while the large file was written";
    EXPECT_EQ(FileSize(large), static_cast<LONGLONG>(kLargeSize));
    std::printf("asked %d, answered %d, during the check %d, during the write %d\n", asked, answered, duringCheck,
                duringWrite);
}

}  // namespace
