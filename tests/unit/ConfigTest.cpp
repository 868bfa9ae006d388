// The configuration file read through the wide API: from a folder whose name the system code page
// may not hold, and from one whose path is longer than MAX_PATH.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "Driver.h"
#include "WidePaths.h"
#include "tools/Config.h"

namespace {

TEST(ReadProfileString, ReadsTheFileFromAnyFolder) {
    const std::pair<const char*, std::wstring> cases[] = {
        {"a plain folder", L"\\setup"},
        {"Polish letters", L"\\Instalator Żółw"},
        {"a path longer than MAX_PATH", widepaths::LongRelativeFolder()},
    };
    for (const auto& [what, relative] : cases) {
        SCOPED_TRACE(what);
        driver::TempDir dir("config");
        std::wstring ini = widepaths::MakeFolders(driver::Widen(dir.Path()), relative) + L"\\t42.ini";
        EXPECT_TRUE(relative.size() < 100 || ini.size() > MAX_PATH) << "the long case is long";
        widepaths::WriteWide(ini, "[T42setup]\r\npath=  \"D:\\Apps\\T42\"  \r\nregfile=keys.reg\r\n");

        EXPECT_EQ(ReadProfileString(ini, L"T42setup", L"path", 2047), L"D:\\Apps\\T42");
        EXPECT_EQ(ReadProfileString(ini, L"t42SETUP", L"REGFILE", 2047), L"keys.reg");
        EXPECT_EQ(ReadProfileString(ini, L"T42setup", L"missing", 2047), L"");
        EXPECT_EQ(ReadProfileString(ini, L"T42setup", L"path", 4), L"D:\\A") << "at most maxChars characters";
        widepaths::DeleteTree(driver::Widen(dir.Path()) + relative.substr(0, relative.find(L'\\', 1)));
    }
}

TEST(ReadProfileString, MissingFileGivesEmpty) {
    driver::TempDir dir("config");
    EXPECT_EQ(ReadProfileString(driver::Widen(dir / "t42.ini"), L"T42setup", L"path", 2047), L"");
}

}  // namespace
