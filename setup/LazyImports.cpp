// The functions of COM and the shell, loaded when first called instead of when the program
// starts. Imported directly, ole32 and shell32 (and with them combase, rpcrt4, shcore and
// shlwapi) would be mapped before the main window could show, though nothing calls them before
// the first paint: COM starts after it, the links and the registry import come after the
// installation.
//
// The linker resolves a call to an imported function through its import pointer, __imp_NAME.
// Defined here, each points at a stub that loads the DLL from the system folder by its full path
// the first time, looks the function up, and calls it; so no import table entry names ole32 or
// shell32, and the callers are written as for any Windows function. A DLL or function that
// cannot be found makes the call fail as a missing DLL does.
#include <objbase.h>
#include <shellapi.h>
#include <windows.h>

#include <cwchar>

namespace {

// The system folder's copy only: the setup's own folder (a downloads folder) may hold a planted
// one. Its own imports are looked for beside it first, as start-up has Windows do for every DLL.
HMODULE SystemLibrary(const wchar_t* name) {
    wchar_t path[MAX_PATH];
    UINT length = GetSystemDirectoryW(path, MAX_PATH);
    size_t nameLength = wcslen(name);
    if (length == 0 || length + 1 + nameLength >= MAX_PATH) return nullptr;
    path[length] = L'\\';
    wmemcpy(path + length + 1, name, nameLength + 1);
    return LoadLibraryExW(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

// A DLL loaded once, on the GUI thread, which makes every one of these calls.
struct TLibrary {
    const wchar_t* name;
    bool tried;
    HMODULE module;
};
TLibrary ole32{L"ole32.dll", false, nullptr};
TLibrary shell32{L"shell32.dll", false, nullptr};

// The function name of the library, as a pointer of the type of function; null where either is
// missing. Looked up at each call: the calls are few (COM's start and end, one link each, the
// registry import).
template <class Function>
Function Find(TLibrary& library, const char* name, Function) {
    if (!library.tried) {
        library.module = SystemLibrary(library.name);
        library.tried = true;
    }
    if (!library.module) return nullptr;
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(library.module, name)));
}

const HRESULT kNoLibrary = HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND);

HRESULT WINAPI LazyCoInitialize(LPVOID reserved) {
    auto function = Find(ole32, "CoInitialize", &CoInitialize);
    return function ? function(reserved) : kNoLibrary;
}

// Called only after a CoInitialize that succeeded, and so found the function.
void WINAPI LazyCoUninitialize() {
    auto function = Find(ole32, "CoUninitialize", &CoUninitialize);
    if (function) function();
}

HRESULT WINAPI LazyCoCreateInstance(REFCLSID clsid, LPUNKNOWN outer, DWORD context, REFIID iid, LPVOID* object) {
    auto function = Find(ole32, "CoCreateInstance", &CoCreateInstance);
    if (function) return function(clsid, outer, context, iid, object);
    if (object) *object = nullptr;
    return kNoLibrary;
}

// ShellExecute's own error for a DLL it needs and cannot find.
HINSTANCE NoShell() {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return reinterpret_cast<HINSTANCE>(static_cast<INT_PTR>(SE_ERR_DLLNOTFOUND));
}

HINSTANCE WINAPI LazyShellExecuteA(HWND owner, LPCSTR verb, LPCSTR file, LPCSTR parameters, LPCSTR folder, INT show) {
    auto function = Find(shell32, "ShellExecuteA", &ShellExecuteA);
    return function ? function(owner, verb, file, parameters, folder, show) : NoShell();
}

HINSTANCE WINAPI LazyShellExecuteW(HWND owner, LPCWSTR verb, LPCWSTR file, LPCWSTR parameters, LPCWSTR folder,
                                   INT show) {
    auto function = Find(shell32, "ShellExecuteW", &ShellExecuteW);
    return function ? function(owner, verb, file, parameters, folder, show) : NoShell();
}

}  // namespace

// The import pointers' names: on i386 a stdcall function's carries its argument bytes.
#if defined(__i386__)
#define T42_IMPORT(name, bytes) "__imp__" #name "@" #bytes
#else
#define T42_IMPORT(name, bytes) "__imp_" #name
#endif

extern "C" {
extern decltype(&CoInitialize) const importCoInitialize __asm__(T42_IMPORT(CoInitialize, 4));
decltype(&CoInitialize) const importCoInitialize = &LazyCoInitialize;
extern decltype(&CoUninitialize) const importCoUninitialize __asm__(T42_IMPORT(CoUninitialize, 0));
decltype(&CoUninitialize) const importCoUninitialize = &LazyCoUninitialize;
extern decltype(&CoCreateInstance) const importCoCreateInstance __asm__(T42_IMPORT(CoCreateInstance, 20));
decltype(&CoCreateInstance) const importCoCreateInstance = &LazyCoCreateInstance;
extern decltype(&ShellExecuteA) const importShellExecuteA __asm__(T42_IMPORT(ShellExecuteA, 24));
decltype(&ShellExecuteA) const importShellExecuteA = &LazyShellExecuteA;
extern decltype(&ShellExecuteW) const importShellExecuteW __asm__(T42_IMPORT(ShellExecuteW, 24));
decltype(&ShellExecuteW) const importShellExecuteW = &LazyShellExecuteW;
}
