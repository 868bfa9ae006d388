// Starts a program and reports the milliseconds from process start until a visible top-level
// window of the given class belongs to it, and, when a child class is given, until that window
// also shows a child window of that class (NSIS shows each page as a child dialog); then closes
// it. Usage: startup_probe EXE CLASS [CHILD_CLASS]
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

struct Search {
    DWORD processId;
    const wchar_t* className;
    const wchar_t* childClass;  // or null
    bool found;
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
        search->found = true;
        PostMessageW(hwnd, WM_CLOSE, 0, 0);
        return FALSE;
    }
    return TRUE;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 3 && argc != 4) return 2;
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info{};
    LARGE_INTEGER frequency, start, now;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    std::wstring command = L"\"" + std::wstring(argv[1]) + L"\"";
    if (!CreateProcessW(argv[1], command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info)) {
        std::printf("cannot start (error %lu)\n", GetLastError());
        return 1;
    }
    Search search{info.dwProcessId, argv[2], argc == 4 ? argv[3] : nullptr, false};
    for (int i = 0; i < 20000 && !search.found; ++i) {
        EnumWindows(&Match, reinterpret_cast<LPARAM>(&search));
        if (!search.found) Sleep(1);
    }
    QueryPerformanceCounter(&now);
    if (WaitForSingleObject(info.hProcess, 10000) != WAIT_OBJECT_0) TerminateProcess(info.hProcess, 1);
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    if (!search.found) {
        std::printf("no visible window of its class\n");
        return 1;
    }
    std::printf("window_ms=%.3f\n",
                1000.0 * static_cast<double>(now.QuadPart - start.QuadPart) / static_cast<double>(frequency.QuadPart));
    return 0;
}
