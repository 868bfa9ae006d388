// Starts a program and reports, in milliseconds from process start, three moments of its first
// window, a visible top-level window of the given class that belongs to it (and, when a child
// class is given, shows a visible child window of that class: NSIS shows each page as a child
// dialog):
//   window_ms  the window is visible;
//   paint_ms   its first paint is done: neither it nor any visible window in it has anything left
//              to paint;
//   ready_ms   the program is ready for input: WaitForInputIdle has returned (the program waits
//              for input with none pending), and the window is painted. A program that waits
//              for messages before its window shows (some do, once) is taken as ready only
//              once its window is painted.
//   idle_ms    when WaitForInputIdle returned, whatever the window showed then.
// Then closes the window. Usage: startup_probe EXE CLASS [CHILD_CLASS]
#include <windows.h>

#include <cstdio>
#include <string>

#include "Painted.h"

namespace {

struct Search {
    DWORD processId;
    const wchar_t* className;
    const wchar_t* childClass;  // or null
    HWND found;
};

bool ShowsChild(HWND window, const wchar_t* childClass) {
    HWND child = FindWindowExW(window, nullptr, childClass, nullptr);
    return child && IsWindowVisible(child);
}

BOOL CALLBACK Match(HWND hwnd, LPARAM context) {
    auto* search = reinterpret_cast<Search*>(context);
    DWORD owner = 0;
    GetWindowThreadProcessId(hwnd, &owner);
    wchar_t name[256];
    GetClassNameW(hwnd, name, 256);
    if (owner == search->processId && IsWindowVisible(hwnd) && std::wstring(name) == search->className &&
        (!search->childClass || ShowsChild(hwnd, search->childClass))) {
        search->found = hwnd;
        return FALSE;
    }
    return TRUE;
}

LARGE_INTEGER Now() {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return now;
}

double Milliseconds(LARGE_INTEGER from, LARGE_INTEGER to) {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return 1000.0 * static_cast<double>(to.QuadPart - from.QuadPart) / static_cast<double>(frequency.QuadPart);
}

struct IdleWait {
    HANDLE process;
    DWORD result;
    LARGE_INTEGER at;
};

// On a thread of its own, so the window's moments are timed while it waits.
DWORD WINAPI WaitIdle(void* context) {
    auto* wait = static_cast<IdleWait*>(context);
    wait->result = WaitForInputIdle(wait->process, 20000);
    wait->at = Now();
    return 0;
}

// Polls tightly: the moment is what is measured.
template <class Condition>
bool Poll(Condition condition) {
    for (int i = 0; i < 20000; ++i) {
        if (condition()) return true;
        Sleep(1);
    }
    return false;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 3 && argc != 4) return 2;
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info{};
    LARGE_INTEGER start = Now();
    std::wstring command = L"\"" + std::wstring(argv[1]) + L"\"";
    if (!CreateProcessW(argv[1], command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info)) {
        std::printf("cannot start (error %lu)\n", GetLastError());
        return 1;
    }
    IdleWait idle{info.hProcess, WAIT_FAILED, {}};
    HANDLE idleThread = CreateThread(nullptr, 0, &WaitIdle, &idle, 0, nullptr);

    Search search{info.dwProcessId, argv[2], argc == 4 ? argv[3] : nullptr, nullptr};
    bool shown = Poll([&] {
        EnumWindows(&Match, reinterpret_cast<LPARAM>(&search));
        return search.found != nullptr;
    });
    LARGE_INTEGER visible = Now();
    bool painted = shown && Poll([&] { return Painted(search.found); });
    LARGE_INTEGER paint = Now();
    bool waited = idleThread && WaitForSingleObject(idleThread, 20000) == WAIT_OBJECT_0 && idle.result == 0;

    if (shown) PostMessageW(search.found, WM_CLOSE, 0, 0);
    if (WaitForSingleObject(info.hProcess, 10000) != WAIT_OBJECT_0) TerminateProcess(info.hProcess, 1);
    if (idleThread) CloseHandle(idleThread);
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    if (!shown) {
        std::printf("no visible window of its class\n");
        return 1;
    }
    if (!painted) {
        std::printf("the window was not painted\n");
        return 1;
    }
    if (!waited) {
        std::printf("WaitForInputIdle failed (%lu)\n", idle.result);
        return 1;
    }
    double paintMs = Milliseconds(start, paint), idleMs = Milliseconds(start, idle.at);
    std::printf("window_ms=%.3f paint_ms=%.3f ready_ms=%.3f idle_ms=%.3f\n", Milliseconds(start, visible), paintMs,
                idleMs > paintMs ? idleMs : paintMs, idleMs);
    return 0;
}
