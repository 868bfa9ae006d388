// The tests' temporary folders are removed whole, however deep, and nothing else with them.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "Driver.h"
#include "WidePaths.h"

namespace {

// A folder left holding a path longer than MAX_PATH (a test that failed before removing it) is
// removed with the rest; the current folder, here a sandbox of its own, keeps its files.
TEST(TempDir, RemovesATreeDeeperThanMaxPathAndNothingElse) {
    driver::TempDir sandbox("sandbox");
    driver::WriteFile(sandbox / "kept.txt", "kept");
    ASSERT_TRUE(CreateDirectoryA((sandbox / "sub").c_str(), nullptr));
    driver::WriteFile(sandbox / "sub\\kept.txt", "kept");
    wchar_t previous[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, previous);
    ASSERT_TRUE(SetCurrentDirectoryA(sandbox.Path().c_str()));
    std::string removed;
    {
        driver::TempDir deep("deep");
        removed = deep.Path();
        const std::wstring folder =
            widepaths::MakeFolders(L"\\\\?\\" + driver::Widen(deep.Path()), widepaths::LongRelativeFolder());
        widepaths::WriteWide(folder + L"\\t42 keys.reg", "REGEDIT4\r\n");
        ASSERT_GT(folder.size(), static_cast<size_t>(MAX_PATH + 4));
    }
    SetCurrentDirectoryW(previous);
    EXPECT_TRUE(driver::FileExists(sandbox / "kept.txt"));
    EXPECT_TRUE(driver::FileExists(sandbox / "sub\\kept.txt"));
    EXPECT_FALSE(driver::DirExists(removed));
}

}  // namespace
