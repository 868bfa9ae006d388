/* A program planted beside the setup program under the name of a system program (regedit.exe).
   If it is ever started, it leaves "<its own path>.ran" behind, which the tests look for. */
#include <string.h>
#include <windows.h>

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR command, int show) {
    char path[MAX_PATH + 8];
    DWORD length = GetModuleFileNameA(NULL, path, MAX_PATH);
    (void)instance;
    (void)previous;
    (void)command;
    (void)show;
    strcpy(path + length, ".ran");
    HANDLE trace = CreateFileA(path, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    if (trace != INVALID_HANDLE_VALUE) CloseHandle(trace);
    return 0;
}
