// A setup is usually run from a downloads folder, where a DLL of a system name may have been
// planted: a DLL that Windows loads after the program has started (uxtheme.dll, which the
// common controls load for the first window) is taken from the system folder, never from beside
// the setup, which runs with administrator's rights.
//
// Wine loads its own built-in DLL for a system name wherever the search finds the name, so a
// planted file would never load under it whatever the search order. Told to prefer a native DLL
// (its DllOverrides key, "native,builtin"), it loads the first file the search finds, as Windows
// does: then only the search order keeps the planted one out. (Wine reads no override for this
// from the environment of a program started by another.)
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Driver.h"
#include "SetupRun.h"
#include "forms/ControlIds.h"

namespace {

using setuprun::LanguageOfLocale;
using setuprun::SetupRun;

// Wine's own setting of the load order of one DLL in the prefix's current user's registry, for
// a scope: the test programs of a prefix take turns, so no other run sees it.
class WineDllOverride {
public:
    WineDllOverride(const char* dll, const char* order) : dll_(dll) {
        RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Wine\\DllOverrides", 0, nullptr, 0,
                        KEY_SET_VALUE | KEY_WOW64_64KEY, nullptr, &key_, nullptr);
        if (key_) RegSetValueExA(key_, dll, 0, REG_SZ, reinterpret_cast<const BYTE*>(order), strlen(order) + 1);
    }
    WineDllOverride(const WineDllOverride&) = delete;
    WineDllOverride& operator=(const WineDllOverride&) = delete;
    ~WineDllOverride() {
        if (!key_) return;
        RegDeleteValueA(key_, dll_);
        RegCloseKey(key_);
    }
    bool Set() const { return key_ != nullptr; }

private:
    const char* dll_;
    HKEY key_ = nullptr;
};

TEST(PlantedDll, IsNotLoadedFromBesideTheSetup) {
    const int language = LanguageOfLocale();
    SetupRun run("planteddll");
    run.SetTarget(run.Dir() / "target");
    const std::string planted = run.Dir() / "uxtheme.dll";
    driver::CopyFileTo(driver::BuildDir() + "\\tests\\support\\planted_dll\\uxtheme.dll", planted);
    WineDllOverride nativeFirst("uxtheme", "native,builtin");
    ASSERT_TRUE(nativeFirst.Set());
    ASSERT_TRUE(run.Start("[T42setup]\r\npath=" + run.Target() + "\r\n"));
    // Through a whole installation: the licence dialog, the folder, the shortcut dialog.
    run.ChooseLanguage(language);
    HWND licence = run.PressNextForLicence(language);
    ASSERT_NE(licence, nullptr);
    ASSERT_TRUE(SetupRun::AcceptLicence(licence));
    HWND shortcuts = run.WaitShortcutDialog();
    ASSERT_NE(shortcuts, nullptr);
    ASSERT_TRUE(run.DeclineShortcuts(shortcuts));
    driver::Click(run[IDC_BTNOK]);
    EXPECT_TRUE(run.Process().WaitExit(10000));
    EXPECT_FALSE(driver::FileExists(planted + ".ran")) << "the planted uxtheme.dll was loaded";
}

}  // namespace
