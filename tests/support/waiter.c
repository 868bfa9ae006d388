/* A program for RunShell's test: writes "<marker>.started", waits until the test sets the named
   event (at most 30 s), then writes "<marker>.done". Arguments: EVENT_NAME MARKER_PATH */
#include <stdio.h>
#include <string.h>
#include <windows.h>

static void Touch(const char* marker, const char* suffix) {
    char path[MAX_PATH];
    snprintf(path, sizeof(path), "%s%s", marker, suffix);
    HANDLE file = CreateFileA(path, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
}

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    HANDLE event = CreateEventA(NULL, TRUE, FALSE, argv[1]);
    Touch(argv[2], ".started");
    WaitForSingleObject(event, 30000);
    Touch(argv[2], ".done");
    return 0;
}
