/* Keeps a Wine prefix's services running between test processes: it waits, hidden, until the
   test bed stops it. Without it every test program would start Wine's services anew. */
#include <windows.h>

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR command, int show) {
    (void)instance;
    (void)previous;
    (void)command;
    (void)show;
    Sleep(INFINITE);
    return 0;
}
