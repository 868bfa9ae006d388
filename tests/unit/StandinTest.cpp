// The stand-in application comes up in the language that the locale value and its language
// module give it, as the installed application does after an English or a Polish installation.
#include <gtest/gtest.h>

#include <string>

#include "Driver.h"

namespace {

const char kLocalesKey[] = "SOFTWARE\\Borland\\Locales";
const wchar_t kMainWindowClass[] = L"TTekon42Standin";
const WPARAM kAboutCommand = 101;  // IDM_ABOUT of standin/resource.h

struct Language {
    std::string code;
    std::wstring caption, about;
};
const Language kPolish{"pl", L"TEKON42 \u2014 Polski", L"O programie"};
const Language kEnglish{"en", L"TEKON42 \u2014 English", L"About"};

// The built stand-ins copied into a folder of this process; the locale values named by the
// copy's path are removed at the end. The key itself is the application's and shared by every
// test run, so it stays.
class Standin : public ::testing::Test {
protected:
    driver::TempDir dir_{"standin"};
    std::string exe_ = dir_ / "tekon42.exe";

    void SetUp() override {
        std::string built = driver::Env("T42_STANDIN_DIR");
        driver::CopyFileTo(built + "\\tekon42.exe", exe_);
        driver::CopyFileTo(built + "\\tekon42.e", dir_ / "tekon42.e");
    }
    void TearDown() override { RegDeleteKeyValueA(HKEY_CURRENT_USER, kLocalesKey, exe_.c_str()); }

    void SetLocaleValue(const std::string& name, const std::string& data) {
        ASSERT_EQ(RegSetKeyValueA(HKEY_CURRENT_USER, kLocalesKey, name.c_str(), REG_SZ, data.c_str(),
                                  static_cast<DWORD>(data.size() + 1)),
                  ERROR_SUCCESS);
    }
    void Rename(const std::string& from, const std::string& to) {
        ASSERT_TRUE(MoveFileA((dir_ / from).c_str(), (dir_ / to).c_str())) << from << " -> " << to;
    }

    // What "tekon42.exe /language FILE" writes into FILE.
    std::string ReportedLanguage() {
        std::string out = dir_ / "language.txt";
        driver::Process program(exe_, dir_.Path(), "/language \"" + out + "\"");
        EXPECT_TRUE(program.WaitExit(10000));
        EXPECT_EQ(program.ExitCode(), 0u);
        return driver::FileExists(out) ? driver::ReadFile(out) : "<no report>";
    }

    // Starts the program, checks its main window's caption, and closes it. (Wine keeps menus per
    // process, so the menu cannot be read from here; the static checks compare the modules.)
    void ExpectMainWindowIn(const Language& language) {
        driver::Process program(exe_, dir_.Path());
        HWND window = driver::WaitWindow(program, kMainWindowClass);
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(driver::Text(window), language.caption);
        PostMessageW(window, WM_CLOSE, 0, 0);
        EXPECT_TRUE(program.WaitExit(10000));
    }
};

struct Case {
    const char* what;
    const char* valueData;  // nullptr: no locale value
    bool upperCaseName;     // the value's name in upper case
    const char* renameModuleTo;
    const char* module;  // a file written under this name, not a module
    const Language& expected;
};

const Case kCases[] = {
    {"no value, an English module beside it", nullptr, false, "tekon42.dll", nullptr, kPolish},
    {"the English installation: DLL and tekon42.dll", "DLL", false, "tekon42.dll", nullptr, kEnglish},
    {"a value but no tekon42.dll (Polish installation after an English one)", "DLL", false, nullptr, nullptr, kPolish},
    {"the value's name in another letter case", "DLL", true, "tekon42.dll", nullptr, kEnglish},
    {"data in another letter case", "dll", false, "TEKON42.DLL", nullptr, kEnglish},
    {"the data names the module as shipped", "E", false, nullptr, nullptr, kEnglish},
    {"four characters of data", "LANG", false, "tekon42.lang", nullptr, kEnglish},
    {"only the first four characters count", "LANGUAGE", false, "tekon42.lang", nullptr, kEnglish},
    {"a tekon42.dll that is no module", "DLL", false, nullptr, "tekon42.dll", kPolish},
    {"empty data", "", false, "tekon42.dll", nullptr, kPolish},
};

TEST_F(Standin, ComesUpInTheLanguageOfTheLocaleValueAndModule) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        // Each case starts from the installed pair and no value.
        RegDeleteKeyValueA(HKEY_CURRENT_USER, kLocalesKey, exe_.c_str());
        for (const char* name : {"tekon42.dll", "TEKON42.DLL", "tekon42.lang"}) DeleteFileA((dir_ / name).c_str());
        driver::CopyFileTo(driver::Env("T42_STANDIN_DIR") + "\\tekon42.e", dir_ / "tekon42.e");

        if (c.renameModuleTo) Rename("tekon42.e", c.renameModuleTo);
        if (c.module) driver::WriteFile(dir_ / c.module, std::string(4096, 'x'));
        if (c.valueData) {
            std::string name = exe_;
            if (c.upperCaseName) CharUpperA(&name[0]);
            SetLocaleValue(name, c.valueData);
        }
        EXPECT_EQ(ReportedLanguage(), c.expected.code);
        ExpectMainWindowIn(c.expected);
    }
}

// The About dialog comes from the language module as well: a dialog template of a module
// loaded as resources only.
TEST_F(Standin, AboutDialogComesFromTheSameModule) {
    for (const Language* language : {&kPolish, &kEnglish}) {
        SCOPED_TRACE(language->code);
        if (language == &kEnglish) {
            Rename("tekon42.e", "tekon42.dll");
            SetLocaleValue(exe_, "DLL");
        }
        driver::Process program(exe_, dir_.Path());
        HWND window = driver::WaitWindow(program, kMainWindowClass);
        ASSERT_NE(window, nullptr);
        PostMessageW(window, WM_COMMAND, kAboutCommand, 0);
        HWND about = driver::WaitDialog(program, L"#32770", language->about);
        ASSERT_NE(about, nullptr);
        PostMessageW(about, WM_COMMAND, IDOK, 0);
        EXPECT_TRUE(driver::WaitGone(about));
        PostMessageW(window, WM_CLOSE, 0, 0);
        EXPECT_TRUE(program.WaitExit(10000));
    }
}

// Without a file argument the report goes to standard output, for a person at a console.
TEST_F(Standin, ReportsToStandardOutputWithoutAFile) {
    SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
    HANDLE read = nullptr, write = nullptr;
    ASSERT_TRUE(CreatePipe(&read, &write, &inherit, 0));
    SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOA startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = write;
    startup.hStdError = write;
    std::string commandLine = "\"" + exe_ + "\" /language";
    PROCESS_INFORMATION info{};
    ASSERT_TRUE(CreateProcessA(exe_.c_str(), &commandLine[0], nullptr, nullptr, TRUE, 0, nullptr, dir_.Path().c_str(),
                               &startup, &info));
    CloseHandle(write);
    std::string output;
    char buffer[64];
    DWORD got = 0;
    while (ReadFile(read, buffer, sizeof(buffer), &got, nullptr) && got > 0) output.append(buffer, got);
    EXPECT_EQ(WaitForSingleObject(info.hProcess, 10000), WAIT_OBJECT_0);
    CloseHandle(info.hProcess);
    CloseHandle(info.hThread);
    CloseHandle(read);
    EXPECT_EQ(output, "pl");
}

}  // namespace
