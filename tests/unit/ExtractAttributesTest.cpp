// The extraction over files of an earlier installation that are hidden or system files. Windows
// refuses CREATE_ALWAYS with plain attributes over such a file (ERROR_ACCESS_DENIED, the
// CreateFile page, "Files"), and accepts it when the call asks for the same attributes; Wine
// accepts both. The new file is written under a temporary name and moved over the earlier one, so
// no creation over the earlier file is asked for at all; it takes over the earlier file's hidden
// and system attributes. CreateFileA is replaced through the test program's import table by a
// stand-in that refuses as Windows does, for the extraction's calls.
#include <gtest/gtest.h>

#include <string>

#include "Driver.h"
#include "ExtractSupport.h"
#include "Fixture.h"
#include "ImportHook.h"
#include "tools/Extract.h"
#include "ui/Gauge.h"

namespace {

using extract_test::Content;

ImportHook* hook = nullptr;
int refusals = 0;

HANDLE WINAPI CreateFileAsWindows(LPCSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                                  DWORD disposition, DWORD flagsAndAttributes, HANDLE templateFile) {
    const DWORD kMatched = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
    DWORD existing = GetFileAttributesA(name);
    if (disposition == CREATE_ALWAYS && existing != INVALID_FILE_ATTRIBUTES &&
        (existing & kMatched & ~flagsAndAttributes)) {
        ++refusals;
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    auto create = reinterpret_cast<decltype(&CreateFileA)>(hook->Original());
    return create(name, access, share, security, disposition, flagsAndAttributes, templateFile);
}

// The extraction with CreateFileA refusing as Windows does; refusals counts from 0.
bool ExtractAsWindows(const FixtureModule& module, const driver::TempDir& dir, TGauge& gauge) {
    refusals = 0;
    ImportHook windows("kernel32.dll", "CreateFileA", reinterpret_cast<void*>(&CreateFileAsWindows));
    hook = &windows;
    const bool extracted = ExtractAllFiles(module.Get(), dir.Path(), gauge);
    hook = nullptr;
    return extracted;
}

struct AttributeCase {
    const char* name;
    DWORD attributes;  // of the earlier installation's "one.txt"
};

const AttributeCase kCases[] = {
    {"Plain", FILE_ATTRIBUTE_NORMAL},
    {"Hidden", FILE_ATTRIBUTE_HIDDEN},
    {"System", FILE_ATTRIBUTE_SYSTEM},
    {"HiddenSystem", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM},
};

class ExtractOverAttributes : public ::testing::TestWithParam<AttributeCase> {};

TEST_P(ExtractOverAttributes, ReplacesTheFileAndKeepsItsAttributes) {
    const AttributeCase& row = GetParam();
    FixtureModule module("ex_small");
    driver::TempDir dir("attributes");
    driver::WriteFile(dir / "one.txt", "the earlier installation's");
    ASSERT_TRUE(SetFileAttributesA((dir / "one.txt").c_str(), row.attributes));
    TGauge gauge;
    const bool extracted = ExtractAsWindows(module, dir, gauge);

    EXPECT_TRUE(extracted);
    EXPECT_EQ(refusals, 0) << "a creation that Windows refuses";
    EXPECT_EQ(driver::ReadFile(dir / "one.txt"), Content(1, 101));
    const DWORD kMatched = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
    EXPECT_EQ(GetFileAttributesA((dir / "one.txt").c_str()) & kMatched, row.attributes & kMatched);
    EXPECT_EQ(gauge.Progress(), 5);
    SetFileAttributesA((dir / "one.txt").c_str(), FILE_ATTRIBUTE_NORMAL);
}

INSTANTIATE_TEST_SUITE_P(EarlierFile, ExtractOverAttributes, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<AttributeCase>& info) { return info.param.name; });

// A file left beside an earlier one under the name the installation moves it to (a run whose
// journal is gone, or the user's own): the earlier file cannot go aside, and neither is touched.
TEST(ExtractOverAttributes, AFileLeftUnderTheAsideNameStopsTheCopyAndStays) {
    FixtureModule module("ex_small");
    driver::TempDir dir("attributes");
    driver::WriteFile(dir / "one.txt", "the earlier installation's");
    driver::WriteFile(dir / "one.txt.t42undo", "left by an earlier run");
    ASSERT_TRUE(SetFileAttributesA((dir / "one.txt.t42undo").c_str(), FILE_ATTRIBUTE_HIDDEN));
    TGauge gauge;
    const bool extracted = ExtractAsWindows(module, dir, gauge);

    EXPECT_FALSE(extracted);
    EXPECT_EQ(driver::ReadFile(dir / "one.txt"), "the earlier installation's");
    EXPECT_EQ(driver::ReadFile(dir / "one.txt.t42undo"), "left by an earlier run");
    EXPECT_EQ(extract_test::FilesUnder(dir.Path()), (std::vector<std::string>{"one.txt", "one.txt.t42undo"}));
    SetFileAttributesA((dir / "one.txt.t42undo").c_str(), FILE_ATTRIBUTE_NORMAL);
}

}  // namespace
