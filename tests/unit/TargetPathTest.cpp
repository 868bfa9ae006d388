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

// The folder the user named, taken as Windows would make it, or refused before anything is made.
TEST(TakeTargetFolder, TakesTheFolderWindowsMakesOrRefusesIt) {
    driver::TempDir dir("take");
    const std::wstring base = driver::Widen(dir.Path());
    SetEnvironmentVariableW(L"T42_TAKE_BASE", base.c_str());
    SetEnvironmentVariableW(L"T42_TAKE_EMPTY", nullptr);
    const bool polish = GetACP() == 1250;
    using Outcome = TTargetFolder::TOutcome;
    struct Case {
        const char* what;
        std::wstring given;
        Outcome outcome;
        std::wstring folder;  // for kTaken and kNotInCodePage
    } cases[] = {
        {"as it is", base + L"\\T42", TTargetFolder::kTaken, base + L"\\T42"},
        {"\\\\?\\ before a drive path", L"\\\\?\\" + base + L"\\T42x", TTargetFolder::kTaken, base + L"\\T42x"},
        {"\\\\.\\ before a drive path", L"\\\\.\\" + base + L"\\T42x\\", TTargetFolder::kTaken, base + L"\\T42x"},
        {"//?/ with forward slashes", L"//?/" + base + L"/T42x", TTargetFolder::kTaken, base + L"\\T42x"},
        {"\\\\?\\UNC\\ before a share", L"\\\\?\\UNC\\serwer\\udzial\\T42", TTargetFolder::kTaken,
         L"\\\\serwer\\udzial\\T42"},
        {"\\\\?\\unc\\ in another case", L"\\\\?\\unc\\serwer\\udzial\\T42", TTargetFolder::kTaken,
         L"\\\\serwer\\udzial\\T42"},
        {"a volume", L"\\\\?\\Volume{26a21bda-a627-11d7-9931-806e6f6e6963}\\T42", TTargetFolder::kCannotBeMade, L""},
        {"a pipe", L"\\\\.\\pipe\\T42", TTargetFolder::kCannotBeMade, L""},
        {"a drive without its separator", L"\\\\?\\C:", TTargetFolder::kCannotBeMade, L""},
        {"a device by its own name", L"\\\\.\\aux", TTargetFolder::kCannotBeMade, L""},
        {"a space before the last separator", base + L"\\T42 \\", TTargetFolder::kTaken, base + L"\\T42"},
        {"spaces and dots after each part", base + L"\\T42. .\\Nowy..  \\x. ", TTargetFolder::kTaken,
         base + L"\\T42\\Nowy\\x"},
        {"dot parts still mean what they mean", base + L"\\a\\..\\.\\T42 ", TTargetFolder::kTaken, base + L"\\T42"},
        {"a dot inside a name stays", base + L"\\T42.v1\\x", TTargetFolder::kTaken, base + L"\\T42.v1\\x"},
        {"a part of dots only", base + L"\\T42\\...\\x", TTargetFolder::kCannotBeMade, L""},
        {"a part of spaces only", base + L"\\T42\\   ", TTargetFolder::kCannotBeMade, L""},
        {"a part of spaces and dots", base + L"\\ . \\T42", TTargetFolder::kCannotBeMade, L""},
        {"aux", base + L"\\T42\\aux", TTargetFolder::kCannotBeMade, L""},
        {"con.txt", base + L"\\T42\\con.txt", TTargetFolder::kCannotBeMade, L""},
        {"NUL with spaces and an extension", base + L"\\NUL .tar.gz\\T42", TTargetFolder::kCannotBeMade, L""},
        {"prn with a trailing dot", base + L"\\prn.", TTargetFolder::kCannotBeMade, L""},
        {"COM1", base + L"\\COM1\\T42", TTargetFolder::kCannotBeMade, L""},
        {"lpt9.log", base + L"\\T42\\lpt9.log", TTargetFolder::kCannotBeMade, L""},
        {"Com5 in mixed case", base + L"\\Com5", TTargetFolder::kCannotBeMade, L""},
        {"a device after a prefix", L"\\\\?\\" + base + L"\\con", TTargetFolder::kCannotBeMade, L""},
        {"COM0 is a name", base + L"\\COM0", TTargetFolder::kTaken, base + L"\\COM0"},
        {"COM10 is a name", base + L"\\COM10", TTargetFolder::kTaken, base + L"\\COM10"},
        {"a device name inside a name", base + L"\\auxiliary\\conx.txt", TTargetFolder::kTaken,
         base + L"\\auxiliary\\conx.txt"},
        {"a server named like a device", L"\\\\aux\\udzial\\T42", TTargetFolder::kTaken, L"\\\\aux\\udzial\\T42"},
        {"a known variable's name, typed in the folder dialog", base + L"\\%T42_TAKE_BASE%", TTargetFolder::kTaken,
         base + L"\\%T42_TAKE_BASE%"},
        {"a name that no variable has", base + L"\\%T42_TAKE_EMPTY%\\T42", TTargetFolder::kCannotBeMade, L""},
        {"an empty name", base + L"\\100%%\\T42", TTargetFolder::kCannotBeMade, L""},
        {"a lone percent sign", base + L"\\100% T42", TTargetFolder::kTaken, base + L"\\100% T42"},
        {"letters of the code page", base + L"\\Zólc ", TTargetFolder::kTaken, base + L"\\Zólc"},
        {"letters of no code page", base + L"\\Zażółć \\" + (polish ? L"Å" : L"x"), TTargetFolder::kNotInCodePage,
         base + L"\\Zażółć\\" + (polish ? L"Å" : L"x")},
        {"nothing", L"", TTargetFolder::kTaken, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TTargetFolder target = TakeTargetFolder(c.given);
        EXPECT_EQ(target.outcome, c.outcome) << driver::Narrow(c.given, CP_UTF8);
        EXPECT_EQ(driver::Narrow(target.folder, CP_UTF8), driver::Narrow(c.folder, CP_UTF8));
        if (c.outcome == TTargetFolder::kTaken) {
            EXPECT_EQ(driver::Widen(target.exact), c.folder);
        } else {
            EXPECT_EQ(target.exact, "");
        }
    }
    SetEnvironmentVariableW(L"T42_TAKE_BASE", nullptr);
}

// t42.ini's path= with the setup's environment's variables, taken beside the setup where
// relative; as written where a name has no variable, so it is refused as given.
TEST(ConfiguredTarget, ExpandsVariablesFromTheEnvironment) {
    SetEnvironmentVariableW(L"T42_CONF_DIR", L"E:\\Programy");
    SetEnvironmentVariableW(L"T42_CONF_PART", L"Vemar");
    SetEnvironmentVariableW(L"T42_CONF_MISSING", nullptr);
    const std::wstring setup = L"D:\\instalator\\";
    const std::pair<std::wstring, std::wstring> cases[] = {
        {L"%T42_CONF_DIR%\\Tekon42", L"E:\\Programy\\Tekon42"},
        {L"%t42_conf_dir%\\%T42_CONF_PART%\\Tekon42", L"E:\\Programy\\Vemar\\Tekon42"},
        {L"%T42_CONF_PART%\\Tekon42", L"D:\\instalator\\Vemar\\Tekon42"},
        {L"C:\\%T42_CONF_PART%%T42_CONF_PART%", L"C:\\VemarVemar"},
        {L"C:\\100% T42", L"C:\\100% T42"},
        {L"%T42_CONF_MISSING%\\Tekon42", L"%T42_CONF_MISSING%\\Tekon42"},
        {L"%T42_CONF_DIR%\\%T42_CONF_MISSING%", L"%T42_CONF_DIR%\\%T42_CONF_MISSING%"},
        {L"C:\\%%\\T42", L"C:\\%%\\T42"},
        {L"T42", L"D:\\instalator\\T42"},
        {L"", L""},
    };
    for (const auto& [path, expected] : cases) {
        EXPECT_EQ(driver::Narrow(ConfiguredTarget(path, setup)), driver::Narrow(expected)) << driver::Narrow(path);
    }
    wchar_t programFiles[MAX_PATH];
    DWORD length = GetEnvironmentVariableW(L"ProgramFiles", programFiles, MAX_PATH);
    ASSERT_GT(length, 0u);
    EXPECT_EQ(ConfiguredTarget(L"%ProgramFiles%\\Vemar\\Tekon42", setup),
              std::wstring(programFiles, length) + L"\\Vemar\\Tekon42");
    EXPECT_FALSE(ExpandVariables(L"%T42_CONF_MISSING%"));
    for (const wchar_t* name : {L"T42_CONF_DIR", L"T42_CONF_PART"}) SetEnvironmentVariableW(name, nullptr);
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
