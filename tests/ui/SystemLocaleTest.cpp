// The language of the installation follows the system locale, not the user's. The runs of this
// case give the user a locale apart from the system's (T42_USER_LC, see tests/CMakeLists.txt):
// Wine takes the system locale from LC_CTYPE and the user's from LC_MESSAGES, and the setup
// program inherits both from this test.
#include <gtest/gtest.h>

#include <string>

#include "Driver.h"
#include "MainWindowSupport.h"
#include "forms/ControlIds.h"

namespace {

// The language identifier of a Unix locale name as the runs give it ("pl_PL.UTF-8").
LANGID LanguageOf(const std::string& locale) {
    const std::pair<const char*, LANGID> known[] = {{"pl_PL", 1045}, {"en_US", 1033}, {"cs_CZ", 1029}, {"de_DE", 1031}};
    for (const auto& [prefix, language] : known) {
        if (locale.rfind(prefix, 0) == 0) return language;
    }
    return 0;
}

TEST(SystemLocale, DecidesTheLanguageWhateverTheUsersLocale) {
    const std::string user = driver::Env("T42_USER_LC");
    if (user.empty()) GTEST_SKIP() << "the user's locale is the system's in this run; the locale.* runs set it apart";
    const std::string system = driver::Env("T42_LC");
    // The run is as asked: the two locales differ.
    ASSERT_NE(LanguageOf(system), 0) << system;
    ASSERT_NE(LanguageOf(user), 0) << user;
    ASSERT_NE(LanguageOf(system), LanguageOf(user));
    ASSERT_EQ(LANGIDFROMLCID(GetSystemDefaultLCID()), LanguageOf(system)) << "system locale of this run";
    ASSERT_EQ(LANGIDFROMLCID(GetUserDefaultLCID()), LanguageOf(user)) << "user locale of this run";

    mainwindow::RunningSetup setup = mainwindow::Start("syslocale");
    ASSERT_NE(setup.form, nullptr);
    // Only a Polish system gives Polish; every other one, whatever the user's locale, English.
    const bool polish = LanguageOf(system) == 1045;
    SCOPED_TRACE("system " + system + ", user " + user);
    EXPECT_EQ(driver::Checked(setup[IDC_RG1_ITEM0]), polish);
    EXPECT_EQ(driver::Checked(setup[IDC_RG1_ITEM1]), !polish);
    EXPECT_EQ(driver::Text(setup[IDC_BTNDALEJ]), polish ? L"Dalej" : L"Next");
    std::vector<std::wstring> welcome = driver::Lines(setup[IDC_M1]);
    ASSERT_FALSE(welcome.empty());
    EXPECT_EQ(welcome.front(), polish ? L"Witamy w programie instalacyjnym" : L" ");
    PostMessageW(setup.form, WM_CLOSE, 0, 0);
    EXPECT_TRUE(setup.process->WaitExit(10000));
}

}  // namespace
