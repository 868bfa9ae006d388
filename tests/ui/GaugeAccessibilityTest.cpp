// The gauge as assistive technology meets it during a long installation (_setup_long.exe): a
// probe in this process, outside the setup program, hooks its WinEvents out of context as a
// screen reader does, and reads the gauge's name through oleacc while the files are written.
// Wine's oleacc gives every window the role "client"; what it can show is the name and the events.
// The program is held at a quarter, half and three quarters of the files (StepHold.h), so the
// names are read in the middle of the installation on any machine.
#include <gtest/gtest.h>
#include <objbase.h>
#include <oleacc.h>

#include <string>
#include <vector>

#include "Driver.h"
#include "SetupRun.h"
#include "StepHold.h"
#include "forms/ControlIds.h"

namespace {

using setuprun::LanguageOfLocale;
using setuprun::SetupRun;
using stephold::HoldEnvironment;
using stephold::StepHold;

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
    // The files of the long payload, less the shipped ones at its end: the gauge's step comes once
    // at its start and once after each file.
    const int files = 10000;
    StepHold quarter("file", files / 4 + 1), half("file", files / 2 + 1), threeQuarters("file", files * 3 / 4 + 1);
    {
        HoldEnvironment holds({&quarter, &half, &threeQuarters});
        ASSERT_TRUE(run.Start("[T42setup]\r\npath=" + run.Target() + "\r\n", driver::BuildDir() + "\\_setup_long.exe"));
    }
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

    auto pump = [] {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    };
    // While the files are written: the name read at each hold, and the events taken in.
    std::vector<int> read;
    for (StepHold* hold : {&quarter, &half, &threeQuarters}) {
        ASSERT_TRUE(hold->WaitReached(run.Process(), [&] { return run.ShortcutDialogShown(); }))
            << "the installation did not stop to answer at each file";
        pump();
        read.push_back(PercentOf(AccessibleName(heard.gauge)));
        hold->Release();
    }
    ASSERT_NE(run.WaitShortcutDialog(180000), nullptr) << "the installation did not come to its end";
    // The last events on their way: out of context, they come through this thread's queue.
    driver::WaitFor(
        [&] {
            pump();
            return heard.nameChanges >= 100;
        },
        30000);
    UnhookWinEvent(hook);

    EXPECT_EQ(AccessibleName(heard.gauge), L"100%");
    EXPECT_EQ(heard.nameChanges, 100) << "one name-change event for each percentage from 1 to 100";
    // A quarter, a half and three quarters of the files, and the shipped ones after them.
    ASSERT_EQ(read.size(), 3u);
    EXPECT_TRUE(read[0] > 0 && read[0] < read[1] && read[1] < read[2] && read[2] < 100)
        << "names read while the files were written: " << read[0] << ", " << read[1] << ", " << read[2];

    ASSERT_TRUE(run.DeclineShortcuts(run.WaitShortcutDialog()));
    driver::Click(run[IDC_BTNOK]);
    EXPECT_TRUE(run.Process().WaitExit(10000));
    CoUninitialize();
}

}  // namespace
