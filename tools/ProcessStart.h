#pragma once
// The process-wide settings that the setup makes before anything else.
#include <windows.h>

// The DLLs that the common controls, COM and the shell load after start-up, preloaded from the
// system folder where Windows cannot restrict the DLL search (Windows 7 without update
// KB2533623).
extern const wchar_t* const kPreloadedDlls[10];

// Makes a failing disk access (an empty card reader or DVD drive chosen in the folder dialog)
// come back as an error instead of Windows' own "no disk" box, and keeps DLLs that Windows loads
// later from being found beside the setup: the search is restricted to the system folder, or,
// where Windows lacks the call for that, the DLLs that would be looked for are loaded at once
// from the system folder by their full paths.
void PrepareProcess();
