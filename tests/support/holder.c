/* Holds a file open with no sharing, as another program would, until told to let go.
   Arguments: PATH READY_EVENT RELEASE_EVENT [delete]. Sets READY_EVENT once the file is open,
   waits for RELEASE_EVENT (at most 60 s), then closes it. With "delete", the file is open for
   reading with read and delete sharing, as a scanner or an indexer opens a freshly closed file.
   Exit code 3: the file could not be opened. */
#include <windows.h>

int main(int argc, char** argv) {
    if (argc != 4 && argc != 5) return 2;
    int scanner = argc == 5 && lstrcmpiA(argv[4], "delete") == 0;
    HANDLE ready = CreateEventA(NULL, TRUE, FALSE, argv[2]);
    HANDLE release = CreateEventA(NULL, TRUE, FALSE, argv[3]);
    HANDLE file =
        scanner ? CreateFileA(argv[1], GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, NULL, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, NULL)
                : CreateFileA(argv[1], GENERIC_READ | GENERIC_WRITE, 0, NULL, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE) return 3;
    SetEvent(ready);
    WaitForSingleObject(release, 60000);
    CloseHandle(file);
    return 0;
}
