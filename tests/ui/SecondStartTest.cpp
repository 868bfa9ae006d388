// A second start of the setup while one runs in the session (a user who double-clicked again
// because the first start seemed slow): it shows no window of its own, writes nothing, ends
// within seconds and brings the running setup's window to the front, which then installs as usual.
// One running in another session is named in a box.
#include <gtest/gtest.h>
#include <windows.h>

// After windows.h, which it needs.
#include <sddl.h>

#include <memory>
#include <string>

#include "Driver.h"
#include "SetupRun.h"
#include "forms/ControlIds.h"

namespace {

using setuprun::LanguageOfLocale;
using setuprun::SetupRun;

LRESULT CALLBACK PlainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(window, message, wParam, lParam);
}

// A window of the test's own, put in front of the setup, as another program the user went to.
class OtherProgramWindow {
public:
    OtherProgramWindow() {
        WNDCLASSW cls{};
        cls.lpfnWndProc = &PlainWindowProc;
        cls.hInstance = GetModuleHandleW(nullptr);
        cls.lpszClassName = L"T42OtherProgram";
        RegisterClassW(&cls);
        window_ = CreateWindowExW(0, cls.lpszClassName, L"Another program", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10,
                                  300, 200, nullptr, nullptr, cls.hInstance, nullptr);
        BringToFront();
    }
    OtherProgramWindow(const OtherProgramWindow&) = delete;
    OtherProgramWindow& operator=(const OtherProgramWindow&) = delete;
    ~OtherProgramWindow() { DestroyWindow(window_); }
    HWND Handle() const { return window_; }
    // Asked again while waiting: the setup's own activation of a dialog it has just shown may
    // still come after the first request (seen under Wine 10).
    void BringToFront() const {
        SetForegroundWindow(window_);
        Pump();
    }
    static void Pump() {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    }

private:
    HWND window_ = nullptr;
};

struct SecondStartCase {
    const char* name;
    bool licenceUp;  // the first setup shows its licence dialog when the second starts
};

class SecondStart : public ::testing::TestWithParam<SecondStartCase> {};

TEST_P(SecondStart, BringsTheRunningSetupToTheFrontAndEnds) {
    const SecondStartCase& c = GetParam();
    const int language = LanguageOfLocale();
    SetupRun first("first");
    first.SetTarget(first.Dir() / "target");
    ASSERT_TRUE(first.Start("[T42setup]\r\npath=" + first.Target() + "\r\n"));
    first.ChooseLanguage(language);
    HWND licence = c.licenceUp ? first.PressNextForLicence(language) : nullptr;
    if (c.licenceUp) {
        ASSERT_NE(licence, nullptr);
    }
    const HWND expectedFront = c.licenceUp ? licence : first.Form();

    OtherProgramWindow other;
    ASSERT_TRUE(driver::WaitFor([&] {
        other.BringToFront();
        return GetForegroundWindow() == other.Handle();
    })) << "the test's window could not be brought to the front";

    // The second start: another copy of the same setup, from another folder, with another target.
    driver::TempDir secondDir("second");
    driver::CopyFileTo(driver::BuildDir() + "\\_setup.exe", secondDir / "_setup.exe");
    const std::string secondTarget = secondDir / "target";
    driver::WriteFile(secondDir / "t42.ini", "[T42setup]\r\npath=" + secondTarget + "\r\n");
    driver::Process second(secondDir / "_setup.exe", secondDir.Path());
    HWND secondWindow = nullptr;
    const bool ended = driver::WaitFor(
        [&] {
            if (!secondWindow) secondWindow = driver::FindTopWindow(second, L"TForm2");
            return !second.Running();
        },
        5000);
    ASSERT_TRUE(ended) << "the second start still runs after 5 s";
    EXPECT_EQ(second.ExitCode(), 0u);
    EXPECT_EQ(secondWindow, nullptr) << "the second start made a window of its own";
    EXPECT_FALSE(driver::DirExists(secondTarget));
    OtherProgramWindow::Pump();
    EXPECT_TRUE(driver::WaitFor([&] { return GetForegroundWindow() == expectedFront; }))
        << "the running setup's window is not in front";

    // The first installs as usual.
    if (!c.licenceUp) licence = first.PressNextForLicence(language);
    ASSERT_NE(licence, nullptr);
    ASSERT_TRUE(SetupRun::AcceptLicence(licence));
    HWND shortcuts = first.WaitShortcutDialog();
    ASSERT_NE(shortcuts, nullptr);
    EXPECT_TRUE(driver::FileExists(first.Target() + "\\tekon42.exe"));
    ASSERT_TRUE(first.DeclineShortcuts(shortcuts));
    driver::Click(first[IDC_BTNOK]);
    EXPECT_TRUE(first.Process().WaitExit(10000));

    // With the first one ended, the setup starts again.
    driver::Process third(secondDir / "_setup.exe", secondDir.Path());
    EXPECT_NE(driver::WaitWindow(third, L"TForm2"), nullptr) << "no setup runs, yet it did not start";
}

const SecondStartCase kSecondStartCases[] = {
    {"MainWindow", false},
    {"LicenceDialog", true},
};

INSTANTIATE_TEST_SUITE_P(Running, SecondStart, ::testing::ValuesIn(kSecondStartCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A setup running in another session of the PC (another user through fast user switching or
// Remote Desktop) holds the one-setup mutex in the namespace that all sessions share, and none of
// this session's: a start here shows a box that says so, in the system's language, makes no
// window of its own and nothing else, and ends when the box is closed. The test holds the global
// mutex itself, as that setup would; with it released the setup starts. A mutex that this start
// may not open (one made with other rights) counts as a running setup too.
struct OtherSessionCase {
    const char* name;
    const wchar_t* security;  // the mutex's descriptor, as SDDL; null for the default
};

class OtherSessionSetup : public ::testing::TestWithParam<OtherSessionCase> {};

TEST_P(OtherSessionSetup, KeepsThisOneFromStarting) {
    const OtherSessionCase& c = GetParam();
    SECURITY_ATTRIBUTES attributes{sizeof(attributes), nullptr, FALSE};
    if (c.security) {
        ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(c.security, SDDL_REVISION_1,
                                                                         &attributes.lpSecurityDescriptor, nullptr));
    }
    HANDLE held = CreateMutexW(&attributes, FALSE, L"Global\\Vemar TEKON42 setup");
    if (attributes.lpSecurityDescriptor) LocalFree(attributes.lpSecurityDescriptor);
    ASSERT_NE(held, nullptr);
    ASSERT_NE(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS)) << "a setup runs already";
    if (c.security) {
        HANDLE opened = OpenMutexW(MUTEX_ALL_ACCESS, FALSE, L"Global\\Vemar TEKON42 setup");
        DWORD error = GetLastError();
        if (opened) CloseHandle(opened);
        ASSERT_EQ(opened, nullptr) << "the mutex can be opened all the same";
        ASSERT_EQ(error, static_cast<DWORD>(ERROR_ACCESS_DENIED));
    }

    driver::TempDir dir("othersession");
    driver::CopyFileTo(driver::BuildDir() + "\\_setup.exe", dir / "_setup.exe");
    const std::string target = dir / "target";
    driver::WriteFile(dir / "t42.ini", "[T42setup]\r\npath=" + target + "\r\n");
    {
        driver::Process start(dir / "_setup.exe", dir.Path());
        HWND box = driver::WaitDialog(start, L"#32770", L"Błąd");
        ASSERT_NE(box, nullptr) << "no box says why the setup does not start";
        const wchar_t* expected = driver::PolishLocale()
                                      ? L"Instalator tego programu jest już uruchomiony przez innego użytkownika."
                                      : L"The setup of this program is already running for another user.";
        EXPECT_NE(driver::ControlByText(box, L"Static", expected), nullptr);
        driver::Screenshot(box, driver::ArtifactsDir() + "\\other-session-" + driver::Env("T42_LANG") + ".png");
        EXPECT_EQ(driver::FindTopWindow(start, L"TForm2"), nullptr) << "the setup made its window";
        driver::Click(driver::Control(box, IDOK));
        EXPECT_TRUE(start.WaitExit(10000)) << "the setup still runs beside the other session's";
        EXPECT_EQ(start.ExitCode(), 0u);
        EXPECT_FALSE(driver::DirExists(target));
    }
    CloseHandle(held);
    driver::Process again(dir / "_setup.exe", dir.Path());
    EXPECT_NE(driver::WaitWindow(again, L"TForm2"), nullptr) << "no setup runs, yet it did not start";
}

const OtherSessionCase kOtherSessionCases[] = {
    {"Running", nullptr},
    {"NotToBeOpened", L"D:P"},
};

INSTANTIATE_TEST_SUITE_P(Global, OtherSessionSetup, ::testing::ValuesIn(kOtherSessionCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
