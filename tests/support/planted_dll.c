/* A DLL planted beside the setup program under the name of one that Windows loads after the
   program has started (uxtheme.dll, which the common controls load with the first window). If it
   is ever loaded, it leaves "<its own path>.ran" behind, which the tests look for. */
#include <string.h>
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
    (void)reserved;
    if (reason == DLL_PROCESS_ATTACH) {
        char path[MAX_PATH + 8];
        DWORD length = GetModuleFileNameA(instance, path, MAX_PATH);
        strcpy(path + length, ".ran");
        HANDLE trace = CreateFileA(path, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
        if (trace != INVALID_HANDLE_VALUE) CloseHandle(trace);
    }
    return TRUE;
}
