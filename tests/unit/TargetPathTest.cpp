// The target folder made into the one string that names the installed program: canonical, taken
// against the setup's folder where relative, and exact in the system code page or refused.
#include <gtest/gtest.h>

#include <string>

#include "Driver.h"
#include "tools/TargetPath.h"
#include "ui/Control.h"

namespace {

std::wstring ShortPath(const std::wstring& path) {
    wchar_t buffer[MAX_PATH];
    DWORD length = GetShortPathNameW(path.c_str(), buffer, MAX_PATH);
    return length > 0 && length < MAX_PATH ? std::wstring(buffer, length) : L"";
}

TEST(CanonicalFolder, IsTheFormTheSystemGivesAProgramsPath) {
    driver::TempDir dir("canonical");
    const std::wstring base = driver::Widen(dir.Path());
    const std::wstring longName = base + L"\\Dlugi folder programu";
    ASSERT_TRUE(CreateDirectoryW(longName.c_str(), nullptr));
    const std::wstring shortName = ShortPath(longName);
    ASSERT_FALSE(shortName.empty());
    ASSERT_NE(shortName, longName) << "the volume gives 8.3 names";
    std::wstring slashes = base;
    for (wchar_t& c : slashes) c = c == L'\\' ? L'/' : c;
    const std::wstring drive = base.substr(0, 3);
    struct Case {
        const char* what;
        std::wstring given, canonical;
    } cases[] = {
        {"as it is", base + L"\\T42", base + L"\\T42"},
        {"a trailing separator", base + L"\\T42\\", base + L"\\T42"},
        {"two trailing separators", base + L"\\T42\\\\", base + L"\\T42"},
        {"a doubled separator", base + L"\\\\T42", base + L"\\T42"},
        {"forward slashes", slashes + L"/T42/", base + L"\\T42"},
        {"dot and dot-dot parts", base + L"\\a\\..\\.\\T42\\.", base + L"\\T42"},
        {"a drive root keeps its separator", drive, drive},
        {"a drive root given twice", drive + L"\\", drive},
        {"an 8.3 name of an existing folder", shortName, longName},
        {"an 8.3 name with parts still to be made", shortName + L"\\nowy\\T42\\", longName + L"\\nowy\\T42"},
        {"a drive that is not there", L"Q:\\T42\\x\\", L"Q:\\T42\\x"},
        {"nothing", L"", L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(driver::Narrow(CanonicalFolder(c.given)), driver::Narrow(c.canonical));
    }
}

TEST(AgainstFolder, TakesARelativeFolderBesideTheSetup) {
    const std::wstring setup = L"D:\\instalator\\";
    const std::pair<std::wstring, std::wstring> cases[] = {
        {L"T42", L"D:\\instalator\\T42"},
        {L"..\\T42", L"D:\\instalator\\..\\T42"},
        {L".\\T42", L"D:\\instalator\\.\\T42"},
        {L"\\T42", L"D:\\T42"},
        {L"/T42", L"D:/T42"},
        {L"E:T42", L"E:\\T42"},
        {L"E:", L"E:\\"},
        {L"C:\\T42", L"C:\\T42"},
        {L"C:/T42", L"C:/T42"},
        {L"\\\\serwer\\udzial\\T42", L"\\\\serwer\\udzial\\T42"},
        {L"", L""},
    };
    for (const auto& [given, expected] : cases) {
        EXPECT_EQ(driver::Narrow(AgainstFolder(given, setup)), driver::Narrow(expected)) << driver::Narrow(given);
    }
    EXPECT_EQ(driver::Narrow(AgainstFolder(L"T42", L"D:\\instalator")), "D:\\instalator\\T42") << "no separator";
    EXPECT_EQ(driver::Narrow(CanonicalFolder(AgainstFolder(L"..\\T42", setup))), "D:\\T42");
}

TEST(FileInFolder, PutsOneSeparatorBetween) {
    EXPECT_EQ(FileInFolder("C:\\T42", "tekon42.exe"), "C:\\T42\\tekon42.exe");
    EXPECT_EQ(FileInFolder("D:\\", "tekon42.exe"), "D:\\tekon42.exe");
}

// The UI suites run under code page 1250 (pl) and 1252 (en): "ł" is only in the first, "ó" in both.
TEST(NarrowExact, GivesTheTextOnlyWhereTheCodePageHoldsItExactly) {
    const bool polish = GetACP() == 1250;
    struct Case {
        const wchar_t* text;
        bool exact;
    } cases[] = {
        {L"C:\\Program Files\\Vemar\\Tekon42", true},
        {L"C:\\Programy\\Zólc", true},
        {L"C:\\Programy\\Zażółć lać", polish},
        {L"C:\\Programy\\\x6587\x4EF6", false},  // CJK: no form in either
        {L"C:\\Programy\\\x0141ukasz", polish},  // "Ł": best fit would give "L"
        {L"C:\\T\x2033", false},                 // a double prime: best fit would give '"'
        {L"", true},
    };
    for (const Case& c : cases) {
        std::optional<std::string> narrow = NarrowExact(c.text);
        EXPECT_EQ(narrow.has_value(), c.exact) << driver::Narrow(c.text, CP_UTF8);
        if (narrow) {
            EXPECT_EQ(driver::Widen(*narrow), c.text);
        }
    }
}

}  // namespace
