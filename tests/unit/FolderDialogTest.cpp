// Creating the chosen folder with its missing parents, as the folder dialog does after OK.
#include <gtest/gtest.h>

#include <string>

#include "Driver.h"
#include "tools/Error.h"
#include "ui/FolderDialog.h"

namespace {

std::string MissingDriveRoot() {
    DWORD drives = GetLogicalDrives();
    for (char letter = 'Y'; letter > 'C'; --letter) {
        if (!(drives & (1u << (letter - 'A')))) return std::string(1, letter) + ":\\";
    }
    return "";
}

TEST(ForceDirectories, CreatesEveryMissingLevel) {
    driver::TempDir base("force");
    struct Case {
        const char* what;
        std::string path;
        std::string created;  // a folder that must exist afterwards
    } cases[] = {
        {"two new levels", base / "a\\b", base / "a\\b"},
        {"a trailing backslash", base / "c\\d\\", base / "c\\d"},
        {"forward slashes", base.Path() + "/e/f", base / "e\\f"},
        {"one level below a created one", base / "a\\b\\g", base / "a\\b\\g"},
        {"an existing folder", base.Path(), base.Path()},
        {"a drive root", base.Path().substr(0, 3), base.Path().substr(0, 3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(ForceDirectories(c.path));
        EXPECT_TRUE(driver::DirExists(c.created));
    }
}

TEST(ForceDirectories, FailsQuietlyWhereNothingCanBeCreated) {
    std::string missing = MissingDriveRoot();
    ASSERT_FALSE(missing.empty());
    EXPECT_FALSE(ForceDirectories(missing + "T42\\x"));
    driver::TempDir base("force-file");
    driver::WriteFile(base / "plik", "x");
    EXPECT_FALSE(ForceDirectories(base / "plik\\pod")) << "a file is in the way";
}

TEST(ForceDirectories, EmptyNameThrowsUnableToCreateDirectory) {
    try {
        ForceDirectories("");
        FAIL() << "no error";
    } catch (const SetupError& error) {
        EXPECT_STREQ(error.what(), "Unable to create directory");
    }
}

}  // namespace
