#pragma once
// Drives a running program from outside, as a user or a screen reader would: finds its windows
// by class and its controls by ID, works them with messages, and reads texts and states back.
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace driver {

// Environment of the test run (set by the test bed), as Windows paths.
std::string Env(const char* name);
std::string BuildDir();      // T42_BUILD_DIR
std::string ArtifactsDir();  // T42_ARTIFACTS_DIR: screenshots and other output to look at
bool PolishLocale();         // T42_LANG == "pl"
// The Program Files folder that Windows names to a program of this test's bitness in the prefix the
// bed runs it in (T42_PREFIX): a 32-bit program under WoW64 is given the one for 32-bit programs.
std::string ProgramFilesFolder();

// A fresh folder below the prefix's temp folder, removed with everything in it at the end.
class TempDir {
public:
    explicit TempDir(const std::string& tag);
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    ~TempDir();
    const std::string& Path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "\\" + name; }

private:
    std::string path_;
};

void WriteFile(const std::string& path, const std::string& content);
std::string ReadFile(const std::string& path);
bool FileExists(const std::string& path);
bool DirExists(const std::string& path);
void CopyFileTo(const std::string& from, const std::string& to);
// Calls visit for every file and folder below folder, a folder before what it holds, with its
// path relative to folder spelled as the directory entries are ("sub\\name") and its entry.
using TreeVisitor = std::function<void(const std::string& relative, const WIN32_FIND_DATAA& entry)>;
void WalkTree(const std::string& folder, const TreeVisitor& visit);

// A started program; killed at the end if it still runs.
class Process {
public:
    Process(const std::string& exe, const std::string& workDir, const std::string& arguments = "");
    // The same for a path the system code page may not hold, or one longer than MAX_PATH.
    Process(const std::wstring& exe, const std::wstring& workDir, const std::wstring& arguments = L"");
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;
    ~Process();

    DWORD Id() const { return id_; }
    HANDLE Handle() const { return process_; }
    // Waits for the program to end; true when it ended within the time.
    bool WaitExit(DWORD milliseconds);
    bool Running() const;
    DWORD ExitCode() const;

private:
    HANDLE process_ = nullptr;
    DWORD id_ = 0;
};

// A visible top-level window of the process with that class, waiting up to timeout.
HWND WaitWindow(const Process& process, const wchar_t* className, DWORD timeout = 10000);
// Every visible top-level window of the process.
std::vector<HWND> TopWindows(const Process& process);
// A visible top-level window of the process with that class and caption ("" for any caption);
// waits up to timeout. Message boxes have the class L"#32770".
HWND WaitDialog(const Process& process, const wchar_t* className, const std::wstring& caption, DWORD timeout = 10000);
// The same without waiting: such a window now, or null. After Wait, a window that the handled
// clicks and keys would have opened exists: no time decides that none came.
HWND FindDialog(const Process& process, const wchar_t* className, const std::wstring& caption = L"");
// Waits until no process of the prefix runs the program exeName ("regedit.exe"); false when one
// still runs after the time. A program that another one started runs from its CreateProcess on.
bool WaitNoProcess(const wchar_t* exeName, DWORD timeout = 60000);
// Waits until the window is gone or hidden.
bool WaitGone(HWND window, DWORD timeout = 10000);

// A top-level window of the process with that class, visible or hidden, or null.
HWND FindTopWindow(const Process& process, const wchar_t* className);
// The window that has the keyboard focus in window's thread, or null.
HWND Focused(HWND window);
// Asks the window to close as its close box (and the system menu's Close) does.
void CloseBox(HWND window);
// Presses and releases Alt+key on the window that has the focus in window's thread.
void AltKey(HWND window, UINT virtualKey);

// A descendant window of parent with that control ID, or null.
HWND Control(HWND parent, int id);
// A descendant window of parent with that class and text, or null.
HWND ControlByText(HWND parent, const wchar_t* className, const std::wstring& text);

std::wstring Text(HWND window);
std::wstring ClassName(HWND window);
// The lines of a multi-line edit (split at CR LF).
std::vector<std::wstring> Lines(HWND window);
bool Checked(HWND button);
bool Enabled(HWND window);
bool Visible(HWND window);
// Geometry of another process's window is measured in physical pixels, as a per-monitor DPI
// aware program sees it. Windows gives each caller another process's window geometry in the
// caller's own DPI awareness: a DPI-unaware caller, as a console program is by default, sees a
// system-aware window at 144 DPI scaled down to 96 DPI. Wine 8 treats every process as
// per-monitor aware, Wine 10 as Windows does.
// The window's rectangle in the client coordinates of its parent.
RECT RectInParent(HWND window);
RECT ClientRect(HWND window);
// How the window's program handles the DPI, as the system keeps it for the window
// (GetWindowDpiAwarenessContext): a DPI-unaware program's windows the system stretches to the
// screen's DPI; a system-aware program scales its own to the system DPI it started with.
enum class DpiAwareness { Unknown = -1, Unaware = 0, SystemAware = 1, PerMonitorAware = 2 };
DpiAwareness WindowDpiAwareness(HWND window);
// The same for the driver's own thread, which declares no awareness.
DpiAwareness OwnDpiAwareness();

// Clicks a button. It is posted, so a modal window that the click opens does not block the
// driver; Wait() lets the program handle it.
void Click(HWND button);
// Presses and releases a key on the window that has the focus in window's thread.
void Key(HWND window, UINT virtualKey);
// Types keys through the X server, as a keyboard does, into the foreground window of this
// prefix's virtual desktop: xdotool's key names, separated by spaces ("Tab", "shift+Tab",
// "ctrl+End", "Return"). Returns once xdotool has sent them; false when it could not. The keys
// then reach the program through Wine's own input path, so whatever it does with real keys
// (the dialog manager, the controls' own keys, key state) is what is tested.
bool TypeKeys(const std::string& keys);
// Moves the pointer through the X server, as a mouse does, to (x, y) of this prefix's virtual
// desktop (its screen coordinates, in physical pixels); false when xdotool could not. Wine then
// sends the mouse messages that a real move gives.
bool MovePointer(int x, int y);
// Lets the program handle the clicks and keys posted to it just before: returns once a marker
// posted after them has been handled (or the time is up), so the program is then waiting for the
// user again, in its main loop or in a modal window. False when the time was up first.
bool Wait(const Process& process, DWORD milliseconds = 5000);
// Waits until condition() holds, polling; false when it did not within the time.
template <class Condition>
bool WaitFor(Condition condition, DWORD timeout = 10000) {
    DWORD start = GetTickCount();
    while (!condition()) {
        if (GetTickCount() - start > timeout) return false;
        Sleep(10);
    }
    return true;
}

// Saves what the screen shows of the window, in physical pixels, as a PNG file.
bool Screenshot(HWND window, const std::string& pngPath);

std::wstring Widen(const std::string& text, UINT codePage = CP_ACP);
std::string Narrow(const std::wstring& text, UINT codePage = CP_ACP);

}  // namespace driver
