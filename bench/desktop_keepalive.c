/* Keeps a Wine prefix warm for the benchmarks: its services and its desktop. Besides waiting
   like the test bed's keep-alive, it owns one hidden top-level window, so the desktop process
   stays up between programs instead of being started again for each one that shows a window
   (about a second each time), as a Windows desktop would be. */
#include <windows.h>

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR command, int show) {
    (void)previous;
    (void)command;
    (void)show;
    WNDCLASSW cls = {0};
    cls.lpfnWndProc = DefWindowProcW;
    cls.hInstance = instance;
    cls.lpszClassName = L"BenchKeepAlive";
    RegisterClassW(&cls);
    CreateWindowExW(WS_EX_TOOLWINDOW, L"BenchKeepAlive", L"", WS_POPUP, 0, 0, 1, 1, NULL, NULL, instance, NULL);
    MSG message;
    while (GetMessageW(&message, NULL, 0, 0) > 0) DispatchMessageW(&message);
    return 0;
}
