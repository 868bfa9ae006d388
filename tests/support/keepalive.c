/* Keeps a Wine prefix warm between test programs: its services and its desktop. It waits, hidden,
   until the test bed stops it, and owns one hidden top-level window, so the desktop process starts
   here, with the bed's quiet output, and stays up as a Windows desktop would. Started by the first
   test that shows a window instead, the desktop process would keep that test's output open, and
   CTest waits for the output to close before it calls the test ended. The bed names a file on
   the command line, made once the window exists (the desktop is up then), and waits for it. */
#include <windows.h>

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR command, int show) {
    (void)previous;
    (void)show;
    WNDCLASSW cls = {0};
    cls.lpfnWndProc = DefWindowProcW;
    cls.hInstance = instance;
    cls.lpszClassName = L"T42KeepAlive";
    RegisterClassW(&cls);
    CreateWindowExW(WS_EX_TOOLWINDOW, L"T42KeepAlive", L"", WS_POPUP, 0, 0, 1, 1, NULL, NULL, instance, NULL);
    if (command && *command) {
        HANDLE ready = CreateFileA(command, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
        if (ready != INVALID_HANDLE_VALUE) CloseHandle(ready);
    }
    MSG message;
    while (GetMessageW(&message, NULL, 0, 0) > 0) DispatchMessageW(&message);
    return 0;
}
