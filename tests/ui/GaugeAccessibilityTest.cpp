// The gauge as assistive technology meets it during a long installation (_setup_long.exe): a
// probe in this process, outside the setup program, hooks its WinEvents out of context as a
// screen reader does, and reads the gauge's name through oleacc while the files are written.
// Wine's oleacc gives every window the role "client"; what it can show is the name and the events.
#include <gtest/gtest.h>
#include <objbase.h>
#include <oleacc.h>

#include <set>
#include <string>
#include <vector>

#include "Driver.h"
#include "SetupRun.h"
#include "forms/ControlIds.h"

namespace {

using setuprun::LanguageOfLocale;
using setuprun::SetupRun;

// Spelled out: some MinGW import libraries carry a wrong IID_IAccessible.
const IID kAccessible = {0x618736e0, 0x3c3d, 0x11cf, {0x81, 0x0c, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};

struct Heard {
    HWND gauge = nullptr;
    int nameChanges = 0;  // for the gauge's client object
};
Heard heard;

void CALLBACK OnWinEvent(HWINEVENTHOOK, DWORD event, HWND window, LONG object, LONG child, DWORD, DWORD) {
    if (window != heard.gauge) return;
    if (event == EVENT_OBJECT_NAMECHANGE && object == OBJID_CLIENT && child == CHILDID_SELF) {
        ++heard.nameChanges;
    }
}

// The gauge's name as a screen reader asks for it; "?" when oleacc gives none.
std::wstring AccessibleName(HWND window) {
    IAccessible* accessible = nullptr;
    if (FAILED(AccessibleObjectFromWindow(window, static_cast<DWORD>(OBJID_CLIENT), kAccessible,
                                          reinterpret_cast<void**>(&accessible))) ||
        !accessible) {
        return L"?";
    }
    VARIANT self;
    VariantInit(&self);
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    BSTR name = nullptr;
    std::wstring result = L"?";
    if (accessible->get_accName(self, &name) == S_OK && name) result = name;
    SysFreeString(name);
    accessible->Release();
    return result;
}

// "45%" gives 45; anything else -1.
int PercentOf(const std::wstring& name) {
    if (name.size() < 2 || name.size() > 4 || name.back() != L'%') return -1;
    int value = 0;
    for (size_t i = 0; i + 1 < name.size(); ++i) {
        if (name[i] < L'0' || name[i] > L'9') return -1;
        value = value * 10 + (name[i] - L'0');
    }
    return value <= 100 ? value : -1;
}

TEST(GaugeAccessibility, NamesItsPercentageAndRaisesAnEventForEachDuringALongInstallation) {
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    const int language = LanguageOfLocale();
    SetupRun run("gauge-a11y");
    const std::string installs = driver::BuildDir() + "\\long-install";
    CreateDirectoryA(installs.c_str(), nullptr);
    run.SetTarget(installs + "\\a11y-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(GetTickCount()));
    ASSERT_TRUE(run.Start("[T42setup]\r\npath=" + run.Target() + "\r\n", driver::BuildDir() + "\\_setup_long.exe"));
    run.ChooseLanguage(language);
    heard = Heard{};
    heard.gauge = run[IDC_G1];
    EXPECT_EQ(AccessibleName(heard.gauge), L"0%") << "before the installation";

    HWINEVENTHOOK hook = SetWinEventHook(EVENT_OBJECT_NAMECHANGE, EVENT_OBJECT_VALUECHANGE, nullptr, &OnWinEvent,
                                         run.Process().Id(), 0, WINEVENT_OUTOFCONTEXT);
    ASSERT_NE(hook, nullptr);
    HWND licence = run.PressNextForLicence(language);
    ASSERT_NE(licence, nullptr);
    ASSERT_TRUE(SetupRun::AcceptLicence(licence));

    // While the files are written: the name asked for every 100 ms, and the events taken in.
    std::vector<int> read;
    DWORD start = GetTickCount();
    while (!run.ShortcutDialogShown() && GetTickCount() - start < 180000) {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
        int percent = PercentOf(AccessibleName(heard.gauge));
        if (read.empty() || percent != read.back()) read.push_back(percent);
        Sleep(100);
    }
    ASSERT_TRUE(run.ShortcutDialogShown()) << "the installation did not come to its end";
    DWORD settle = GetTickCount();
    while (GetTickCount() - settle < 1000) {  // the last events on their way
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
        Sleep(20);
    }
    UnhookWinEvent(hook);

    EXPECT_EQ(AccessibleName(heard.gauge), L"100%");
    EXPECT_EQ(heard.nameChanges, 100) << "one name-change event for each percentage from 1 to 100";
    std::set<int> between;
    for (int percent : read) {
        EXPECT_NE(percent, -1) << "a name that is not a percentage";
        if (percent > 0 && percent < 100) between.insert(percent);
    }
    EXPECT_GE(between.size(), 3u) << "names read while the files were written";
    for (size_t i = 1; i < read.size(); ++i) EXPECT_GE(read[i], read[i - 1]) << "the name went back";

    ASSERT_TRUE(run.DeclineShortcuts(run.WaitShortcutDialog()));
    driver::Click(run[IDC_BTNOK]);
    EXPECT_TRUE(run.Process().WaitExit(10000));
    CoUninitialize();
}

}  // namespace
