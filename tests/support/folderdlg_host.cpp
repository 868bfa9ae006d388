// A tiny window hosting the folder-selection dialog the way the main window does: a read-only
// field with the target folder (IDC_EDIT1, filled from the command line) and the button that
// changes it (IDC_BUTTON1). UI tests drive it from outside.
#include <windows.h>

#include <string>

#include "forms/ControlIds.h"
#include "tools/System.h"
#include "ui/Application.h"
#include "ui/FolderDialog.h"

namespace {

HWND edit = nullptr;

std::string EditText() {
    char text[MAX_PATH * 4] = {};
    GetWindowTextA(edit, text, sizeof(text));
    return text;
}

bool DirectoryExists(const std::string& path) {
    DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

class WorkingDirectoryKeeper {
public:
    WorkingDirectoryKeeper() {
        char buffer[MAX_PATH];
        DWORD length = GetCurrentDirectoryA(MAX_PATH, buffer);
        saved_.assign(buffer, length < MAX_PATH ? length : 0);
    }
    WorkingDirectoryKeeper(const WorkingDirectoryKeeper&) = delete;
    WorkingDirectoryKeeper& operator=(const WorkingDirectoryKeeper&) = delete;
    ~WorkingDirectoryKeeper() { SetCurrentDirectoryA(saved_.c_str()); }

private:
    std::string saved_;
};

void ChangeFolder() {
    std::string start = EditText();
    if (!DirectoryExists(start)) start = GetSystemDir().substr(0, 3);
    if (start.empty()) start = "c:\\";
    WorkingDirectoryKeeper keeper;
    SetCurrentDirectoryA(start.c_str());
    if (SelectDirectory(start, true, true, true, 0)) SetWindowTextA(edit, start.c_str());
}

LRESULT CALLBACK HostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_COMMAND:
            if (LOWORD(wParam) == IDC_BUTTON1 && HIWORD(wParam) == BN_CLICKED) {
                Application.Guard(ChangeFolder);
                return 0;
            }
            break;
        case WM_CLOSE:
            PostQuitMessage(0);
            return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int) {
    Application.Title = "folderdlg_host";
    WNDCLASSW cls{};
    cls.lpfnWndProc = &HostProc;
    cls.hInstance = instance;
    cls.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));
    cls.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    cls.lpszClassName = L"TFolderHost";
    RegisterClassW(&cls);
    HWND window =
        CreateWindowExW(WS_EX_CONTROLPARENT, L"TFolderHost", L"folderdlg_host", WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU,
                        40, 40, 420, 110, nullptr, nullptr, instance, nullptr);
    edit = CreateWindowExA(WS_EX_CLIENTEDGE, "EDIT", commandLine, WS_CHILD | WS_VISIBLE | ES_READONLY | ES_AUTOHSCROLL,
                           10, 20, 280, 22, window, reinterpret_cast<HMENU>(IDC_EDIT1), instance, nullptr);
    CreateWindowExW(0, L"BUTTON", L"Zmień...", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 300, 18, 90, 26,
                    window, reinterpret_cast<HMENU>(IDC_BUTTON1), instance, nullptr);
    ShowWindow(window, SW_SHOW);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (IsDialogMessageW(window, &message)) continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return 0;
}
