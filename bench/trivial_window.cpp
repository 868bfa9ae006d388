// The start-up yardstick: a trivial Win32 program that shows one window and runs its loop.
#include <windows.h>

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    WNDCLASSW cls{};
    cls.lpfnWndProc = DefWindowProcW;
    cls.hInstance = instance;
    cls.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    cls.lpszClassName = L"TrivialWindow";
    RegisterClassW(&cls);
    HWND window = CreateWindowExW(0, L"TrivialWindow", L"trivial", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 500, 300,
                                  nullptr, nullptr, instance, nullptr);
    MSG message;
    while (IsWindow(window) && GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (message.message == WM_CLOSE || (message.message == WM_SYSCOMMAND && message.wParam == SC_CLOSE)) break;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return 0;
}
