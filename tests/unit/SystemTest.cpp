#include <gtest/gtest.h>

#include <string>

#include "Driver.h"
#include "tools/Error.h"
#include "tools/Scoped.h"
#include "tools/System.h"

namespace {

TEST(FileNameWithoutExt, DropsFolderAndLastExtension) {
    const std::pair<const char*, const char*> cases[] = {
        {"C:\\inst\\setup.exe", "setup"},
        {"my.setup.exe", "my.setup"},
        {"setup", "setup"},
        {"C:\\my.dir\\setup", "setup"},
        {"C:\\dir\\.profile", ""},
        {"C:\\dir\\name.", "name"},
        {"C:\\dir\\", ""},
        {"D:setup.exe", "setup"},
        {"C:\\Program Files\\Vemar\\Tekon42\\Tekon42.exe", "Tekon42"},
    };
    for (const auto& [path, name] : cases) {
        EXPECT_EQ(FileNameWithoutExt(path), name) << path;
        EXPECT_EQ(FileNameWithoutExt(driver::Widen(path)), driver::Widen(name)) << path;
    }
    EXPECT_EQ(FileNameWithoutExt(std::wstring(L"C:\\Instalator Żółw\\Żółw.setup.exe")), L"Żółw.setup");
}

TEST(GetSystemDir, IsTheSystemFolderWithoutTrailingBackslash) {
    char expected[MAX_PATH];
    UINT length = GetSystemDirectoryA(expected, MAX_PATH);
    std::string dir = GetSystemDir();
    EXPECT_EQ(dir, std::string(expected, length));
    ASSERT_FALSE(dir.empty());
    EXPECT_NE(dir.back(), '\\');
    EXPECT_EQ(dir.substr(1, 2), ":\\");
}

// A system folder longer than the buffer: the call gives the size it needs, and the folder is read
// again into a buffer of that size instead of past the end of the first.
TEST(GetSystemDir, ReadsAFolderLongerThanItsFirstBuffer) {
    std::string expected = GetSystemDir();
    ASSERT_GT(expected.size(), 4u);
    for (UINT size : {1u, 4u, static_cast<UINT>(expected.size()), static_cast<UINT>(expected.size() + 1)}) {
        EXPECT_EQ(GetSystemDir(size), expected) << "first buffer of " << size;
    }
}

// The program's own path through the wide API: a path that fills the buffer is read again into a
// larger one, never cut short.
TEST(ModuleFileName, IsTheWholePathWhateverTheFirstBuffer) {
    std::wstring expected(32768, L'\0');
    expected.resize(GetModuleFileNameW(nullptr, expected.data(), 32768));
    ASSERT_GT(expected.size(), 8u);
    for (DWORD size : {1ul, 8ul, static_cast<DWORD>(expected.size()), static_cast<DWORD>(expected.size() + 1), 260ul}) {
        EXPECT_EQ(ModuleFileName(nullptr, size), expected) << "first buffer of " << size;
    }
    EXPECT_EQ(ModuleFileName(), expected);
}

// The form that lifts the MAX_PATH limit: drive paths and shares get their prefix; a path in that
// form, a device path and a relative one (which the form cannot hold) stay as they are.
TEST(ExtendedLengthPath, PrefixesAbsolutePathsOnly) {
    const std::pair<const wchar_t*, const wchar_t*> cases[] = {
        {L"C:\\setup\\t42.ini", L"\\\\?\\C:\\setup\\t42.ini"},
        {L"\\\\server\\share\\t42.ini", L"\\\\?\\UNC\\server\\share\\t42.ini"},
        {L"\\\\?\\C:\\setup\\t42.ini", L"\\\\?\\C:\\setup\\t42.ini"},
        {L"\\\\?\\UNC\\server\\share", L"\\\\?\\UNC\\server\\share"},
        {L"\\\\.\\pipe\\t42", L"\\\\.\\pipe\\t42"},
        {L"setup\\t42.ini", L"setup\\t42.ini"},
        {L"C:t42.ini", L"C:t42.ini"},
        {L"C:", L"C:"},
        {L"", L""},
    };
    for (const auto& [path, expected] : cases) {
        EXPECT_EQ(ExtendedLengthPath(path), expected) << driver::Narrow(path);
    }
}

TEST(GetProgramFilesDir, ReadsTheFolderForThisProgramsBitness) {
    // A 32-bit program on 64-bit Windows reads the 32-bit registry view.
    EXPECT_EQ(driver::Narrow(GetProgramFilesDir()), driver::ProgramFilesFolder());
}

TEST(GetSystemLanguage, IsTheLanguageOfTheSystemLocale) {
    WORD expected = driver::PolishLocale() ? 1045 : 1033;
    EXPECT_EQ(GetSystemLanguage(), expected);
}

// A throwaway key below HKEY_CURRENT_USER, unique to this process and removed at the end.
class RegistryTest : public ::testing::Test {
protected:
    std::string root_ = "Software\\T42Tests\\" + std::to_string(GetCurrentProcessId());
    void TearDown() override { RegDeleteTreeA(HKEY_CURRENT_USER, root_.c_str()); }

    std::string Read(const std::string& key, const std::string& name) {
        ScopedRegKey opened;
        if (!opened.Open(HKEY_CURRENT_USER, key.c_str(), KEY_READ)) return "<no key>";
        DWORD type = 0;
        char data[512];
        DWORD size = sizeof(data);
        if (RegQueryValueExA(opened.Get(), name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(data), &size) !=
            ERROR_SUCCESS) {
            return "<no value>";
        }
        EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
        EXPECT_GT(size, 0u);
        EXPECT_EQ(data[size - 1], '\0') << "the data ends with one zero";
        return std::string(data, size - 1);
    }
};

TEST_F(RegistryTest, WriteRegStringCreatesTheWholeKeyPath) {
    std::string key = root_ + "\\Borland\\Locales";
    EXPECT_TRUE(WriteRegString(key, "C:\\Program Files\\Vemar\\Tekon42\\tekon42.exe", "DLL"));
    EXPECT_EQ(Read(key, "C:\\Program Files\\Vemar\\Tekon42\\tekon42.exe"), "DLL");
}

TEST_F(RegistryTest, WriteRegStringReplacesAnExistingValue) {
    EXPECT_TRUE(WriteRegString(root_, "name", "first"));
    EXPECT_TRUE(WriteRegString("\\" + root_, "name", "second"));
    EXPECT_EQ(Read(root_, "name"), "second");
}

TEST_F(RegistryTest, WriteRegStringFailsWhereNoKeyCanBeMade) {
    // A key below a volatile key cannot be non-volatile.
    HKEY volatileKey = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, (root_ + "\\volatile").c_str(), 0, nullptr, REG_OPTION_VOLATILE,
                              KEY_ALL_ACCESS, nullptr, &volatileKey, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(volatileKey);
    EXPECT_FALSE(WriteRegString(root_ + "\\volatile\\below", "name", "value"));
}

TEST_F(RegistryTest, ReadRegStringRefusesAValueOfAnotherType) {
    ScopedRegKey key;
    ASSERT_TRUE(key.Create(HKEY_CURRENT_USER, root_.c_str(), KEY_ALL_ACCESS));
    DWORD number = 7;
    RegSetValueExA(key.Get(), "ProgramFilesDir", 0, REG_DWORD, reinterpret_cast<BYTE*>(&number), sizeof(number));
    try {
        ReadRegString(key.Get(), "ProgramFilesDir");
        FAIL() << "no error";
    } catch (const SetupError& error) {
        EXPECT_STREQ(error.what(), "Invalid data type for 'ProgramFilesDir'");
    }
    EXPECT_EQ(ReadRegString(key.Get(), "missing"), "");
    EXPECT_EQ(ReadRegString(nullptr, "ProgramFilesDir"), "");
}

TEST(RunShell, ReturnsWhileTheStartedProgramStillRuns) {
    driver::TempDir dir("runshell");
    std::string event = "T42RunShell" + std::to_string(GetCurrentProcessId());
    std::string marker = dir / "waiter";
    std::string waiter = driver::BuildDir() + "\\tests\\support\\waiter.exe";

    int result = RunShell(nullptr, waiter, event + " \"" + marker + "\"");

    EXPECT_GT(result, 32);
    // The waiter cannot finish before this test sets the event, so RunShell did not wait for it.
    EXPECT_FALSE(driver::FileExists(marker + ".done"));
    EXPECT_TRUE(driver::WaitFor([&] { return driver::FileExists(marker + ".started"); }));
    HANDLE go = CreateEventA(nullptr, TRUE, FALSE, event.c_str());
    SetEvent(go);
    EXPECT_TRUE(driver::WaitFor([&] { return driver::FileExists(marker + ".done"); }));
    CloseHandle(go);
}

TEST(RunShell, ReportsAProgramThatDoesNotExist) {
    EXPECT_LE(RunShell(nullptr, "C:\\no such folder\\nothing.exe", ""), 32);
}

}  // namespace
