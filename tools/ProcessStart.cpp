#include "tools/ProcessStart.h"

#include <string>

const wchar_t* const kPreloadedDlls[10] = {
    L"uxtheme.dll", L"userenv.dll",   L"setupapi.dll", L"apphelp.dll", L"propsys.dll",
    L"dwmapi.dll",  L"cryptbase.dll", L"oleacc.dll",   L"clbcatq.dll", L"version.dll",
};

namespace {

// A setup is usually run from a downloads folder, where a planted DLL would otherwise be loaded
// with the setup's rights: DLLs are looked for in the system folder only. Windows 7 without
// update KB2533623 lacks the call, hence the lookup by name.
bool RestrictDllSearchToSystemFolder() {
    using SetDefaultDllDirectoriesFn = BOOL(WINAPI*)(DWORD);
    HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    auto setDirectories = reinterpret_cast<SetDefaultDllDirectoriesFn>(
        reinterpret_cast<void*>(GetProcAddress(kernel, "SetDefaultDllDirectories")));
    return setDirectories && setDirectories(0x00000800 /* LOAD_LIBRARY_SEARCH_SYSTEM32 */);
}

// A DLL already loaded is not looked for again when a system DLL asks for it by name. Its own
// imports are looked for beside it, in the system folder, first (LOAD_WITH_ALTERED_SEARCH_PATH).
// A DLL that this Windows does not have is simply not loaded.
void PreloadSystemDlls() {
    wchar_t folder[MAX_PATH];
    UINT length = GetSystemDirectoryW(folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return;
    for (const wchar_t* dll : kPreloadedDlls) {
        std::wstring path = std::wstring(folder, length) + L"\\" + dll;
        LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    }
}

}  // namespace

void PrepareProcess() {
    SetErrorMode(SEM_FAILCRITICALERRORS);
    if (!RestrictDllSearchToSystemFolder()) PreloadSystemDlls();
}
