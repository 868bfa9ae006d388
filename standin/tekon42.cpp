// Stand-in for the installed service application: a small GUI program that comes up in the
// language the setup program chose. Like the real application, it looks for a value named by its
// own full path under HKCU\SOFTWARE\Borland\Locales; the value's data is the extension of its
// language module ("DLL" makes it load tekon42.dll beside it). Without the value, or without
// that file, it uses its own (Polish) resources.
//
//   tekon42.exe                      shows the main window; its caption names the language
//   tekon42.exe /language [FILE]     writes "pl" or "en" to FILE (or to standard output) and exits
#include <windows.h>
// after windows.h, which it builds on
#include <shellapi.h>

#include <string>

#include "resource.h"

namespace {

const wchar_t kLocalesKey[] = L"SOFTWARE\\Borland\\Locales";
const size_t kMaxExtension = 4;
const wchar_t kWindowClass[] = L"TTekon42Standin";

std::wstring OwnPath() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        DWORD length = GetModuleFileNameW(nullptr, &path[0], static_cast<DWORD>(path.size()));
        if (length < path.size()) return path.substr(0, length);
        path.resize(path.size() * 2);
    }
}

// The data of the locale value named by this program's path, or "" when there is none. The
// registry compares key and value names without regard to case.
std::wstring LocaleExtension(const std::wstring& ownPath) {
    HKEY key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kLocalesKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return L"";
    std::wstring data;
    DWORD type = 0, size = 0;
    if (RegQueryValueExW(key, ownPath.c_str(), nullptr, &type, nullptr, &size) == ERROR_SUCCESS && type == REG_SZ &&
        size > 0) {
        data.resize(size / sizeof(wchar_t) + 1);
        if (RegQueryValueExW(key, ownPath.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&data[0]), &size) !=
            ERROR_SUCCESS) {
            size = 0;
        }
        data.resize(size / sizeof(wchar_t));
        data = data.substr(0, data.find(L'\0'));  // stored with or without its terminating zero
    }
    RegCloseKey(key);
    return data.substr(0, kMaxExtension);
}

std::wstring WithExtension(const std::wstring& path, const std::wstring& extension) {
    size_t name = path.find_last_of(L"\\/");
    size_t dot = path.find_last_of(L'.');
    std::wstring stem =
        (dot != std::wstring::npos && (name == std::wstring::npos || dot > name)) ? path.substr(0, dot) : path;
    return stem + L"." + extension;
}

std::wstring LoadText(HMODULE module, UINT id) {
    const wchar_t* text = nullptr;
    int length = LoadStringW(module, id, reinterpret_cast<LPWSTR>(&text), 0);  // points into the resource
    return length > 0 ? std::wstring(text, length) : std::wstring();
}

// The module the user interface comes from: the language module that the locale value names,
// loaded as resources only (no code of it runs), or this program itself.
HMODULE LoadUiModule() {
    HMODULE own = GetModuleHandleW(nullptr);
    std::wstring ownPath = OwnPath();
    std::wstring extension = LocaleExtension(ownPath);
    if (extension.empty()) return own;
    HMODULE module = LoadLibraryExW(WithExtension(ownPath, extension).c_str(), nullptr,
                                    LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (!module) return own;
    if (LoadText(module, IDS_LANGUAGE).empty()) {  // not a language module of ours
        FreeLibrary(module);
        return own;
    }
    return module;
}

HMODULE g_ui;

bool WriteLanguage(const wchar_t* file) {
    std::wstring wide = LoadText(g_ui, IDS_LANGUAGE);
    std::string code(wide.begin(), wide.end());  // "pl" or "en": plain ASCII
    HANDLE out;
    bool close = false;
    if (file) {
        out = CreateFileW(file, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        close = true;
    } else {
        // A GUI program has no console of its own: use redirected output, else the caller's console.
        out = GetStdHandle(STD_OUTPUT_HANDLE);
        if (!out || out == INVALID_HANDLE_VALUE) {
            if (AttachConsole(ATTACH_PARENT_PROCESS)) out = GetStdHandle(STD_OUTPUT_HANDLE);
            code += "\r\n";
        }
    }
    if (!out || out == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    bool ok = WriteFile(out, code.data(), static_cast<DWORD>(code.size()), &written, nullptr) && written == code.size();
    if (close) CloseHandle(out);
    return ok;
}

INT_PTR CALLBACK AboutProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_INITDIALOG) return TRUE;
    if (message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
        EndDialog(dialog, LOWORD(wParam));
        return TRUE;
    }
    return FALSE;
}

LRESULT CALLBACK MainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CREATE: {
            HWND text = CreateWindowExW(0, L"STATIC", LoadText(g_ui, IDS_WELCOME).c_str(), WS_CHILD | WS_VISIBLE, 12,
                                        12, 400, 40, window, nullptr, GetModuleHandleW(nullptr), nullptr);
            SendMessageW(text, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
            return 0;
        }
        case WM_COMMAND:
            if (LOWORD(wParam) == IDM_ABOUT) DialogBoxParamW(g_ui, MAKEINTRESOURCEW(IDD_ABOUT), window, AboutProc, 0);
            if (LOWORD(wParam) == IDM_EXIT) DestroyWindow(window);
            return 0;
        case WM_DESTROY:
            PostQuitMessage(0);
            return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

int RunMainWindow(HINSTANCE instance, int show) {
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = MainProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = kWindowClass;
    if (!RegisterClassW(&windowClass)) return 1;
    HWND window = CreateWindowExW(0, kWindowClass, LoadText(g_ui, IDS_CAPTION).c_str(), WS_OVERLAPPEDWINDOW,
                                  CW_USEDEFAULT, CW_USEDEFAULT, 440, 160, nullptr,
                                  LoadMenuW(g_ui, MAKEINTRESOURCEW(IDM_MAIN)), instance, nullptr);
    if (!window) return 1;
    ShowWindow(window, show);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (!IsDialogMessageW(window, &message)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    return static_cast<int>(message.wParam);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR, int show) {
    g_ui = LoadUiModule();
    int argc = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    bool report = argv && argc >= 2 && (lstrcmpiW(argv[1], L"/language") == 0 || lstrcmpiW(argv[1], L"-language") == 0);
    int result = report ? (WriteLanguage(argc >= 3 ? argv[2] : nullptr) ? 0 : 1) : RunMainWindow(instance, show);
    LocalFree(argv);
    return result;
}
