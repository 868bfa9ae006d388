// The real _setup.exe started from a folder whose name the system code page cannot hold (Polish
// letters under an English system) and from one whose path is longer than MAX_PATH: it finds its
// t42.ini, shows its target folder, and imports its registry file after the installation.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "Driver.h"
#include "InstallSupport.h"
#include "SetupRun.h"
#include "WidePaths.h"
#include "forms/ControlIds.h"

namespace {

using setuprun::LanguageOfLocale;
using setuprun::SetupRun;

struct LocationCase {
    const char* name;
    std::wstring folder;   // below a fresh temporary folder
    std::wstring exeName;  // the setup program's file name there
    std::wstring caption;  // the main window's caption it gives
};

void PrintTo(const LocationCase& c, std::ostream* out) { *out << c.name; }

class SetupLocation : public ::testing::TestWithParam<LocationCase> {};

TEST_P(SetupLocation, FindsItsConfigurationAndImportsItsRegistryFile) {
    const LocationCase& c = GetParam();
    const int language = LanguageOfLocale();
    driver::TempDir dir("location");
    const std::string target = dir / "target";
    const std::string importKey = "Software\\T42Tests\\Location-" + std::to_string(GetCurrentProcessId());
    std::wstring top = driver::Widen(dir.Path()) + c.folder.substr(0, c.folder.find(L'\\', 1));
    struct Cleanup {
        std::wstring top;
        std::string key, target;
        ~Cleanup() {
            widepaths::DeleteTree(top);
            RegDeleteTreeA(HKEY_CURRENT_USER, key.c_str());
            install::DeleteUserValue(install::kLocalesKey, target + "\\tekon42.exe");
        }
    } cleanup{top, importKey, target};

    std::wstring folder = widepaths::MakeFolders(driver::Widen(dir.Path()), c.folder);
    std::wstring exe = folder + L"\\" + c.exeName;
    ASSERT_TRUE(CopyFileW(driver::Widen(driver::BuildDir() + "\\_setup.exe").c_str(), exe.c_str(), FALSE));
    widepaths::WriteWide(folder + L"\\t42.ini", "[T42setup]\r\npath=" + target + "\r\nregfile=import.reg\r\n");
    widepaths::WriteWide(folder + L"\\import.reg",
                         "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\" + importKey + "]\r\n\"Imported\"=\"yes\"\r\n");

    std::unique_ptr<driver::Process> process;
    try {
        process = std::make_unique<driver::Process>(exe, driver::Widen(dir.Path()));
    } catch (const std::runtime_error& error) {
        if (exe.size() >= MAX_PATH) {
            GTEST_SKIP() << "this system starts no program from a path of " << exe.size()
                         << " characters (Wine 8 refuses any longer than MAX_PATH): " << error.what();
        }
        FAIL() << error.what();
    }
    HWND form = driver::WaitWindow(*process, L"TForm2");
    ASSERT_NE(form, nullptr);
    driver::Wait(*process);
    EXPECT_EQ(driver::Text(driver::Control(form, IDC_EDIT1)), driver::Widen(target)) << "t42.ini was found";
    EXPECT_EQ(driver::Text(form), c.caption);

    driver::Click(driver::Control(form, IDC_BTNDALEJ));
    HWND licence = driver::WaitWindow(*process, SetupRun::LicenceClass(language));
    ASSERT_NE(licence, nullptr);
    ASSERT_TRUE(SetupRun::AcceptLicence(licence));
    HWND shortcuts = driver::WaitWindow(*process, L"TForm3", 60000);
    ASSERT_NE(shortcuts, nullptr) << "the installation succeeds";
    EXPECT_TRUE(driver::WaitFor([&] { return install::ReadUserString(importKey, "Imported").has_value(); }, 20000))
        << "the registry file beside the setup program is imported";
    driver::Click(driver::Control(shortcuts, IDC_F3_BITBTN2));
    EXPECT_TRUE(driver::WaitFor([&] { return driver::Visible(driver::Control(form, IDC_BTNOK)); }));
    driver::Click(driver::Control(form, IDC_BTNOK));
    EXPECT_TRUE(process->WaitExit(10000));
}

INSTANTIATE_TEST_SUITE_P(
    Folders, SetupLocation,
    ::testing::Values(LocationCase{"PolishLetters", L"\\Instalator Żółw", L"Żółw setup.exe", L"Żółw setup"},
                      LocationCase{"LongerThanMaxPath", widepaths::LongRelativeFolder(), L"_setup.exe", L"_setup"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
