// The process-wide settings of the setup's start. Wine has SetDefaultDllDirectories and shows no
// "no disk" box, so the calls are watched through this test program's import table.
#include <gtest/gtest.h>

#include <cwchar>
#include <memory>
#include <string>
#include <vector>

#include "Driver.h"
#include "ImportHook.h"
#include "tools/ProcessStart.h"

namespace {

// What the start asked of Windows.
struct StartCalls {
    bool hasSetDefaultDllDirectories = true;            // false: Windows 7 without update KB2533623
    std::vector<DWORD> searchRestrictions;              // SetDefaultDllDirectories' arguments
    std::vector<std::pair<std::wstring, DWORD>> loads;  // LoadLibraryExW's paths and flags
    std::unique_ptr<ImportHook> getProcAddress, loadLibraryEx;
};
StartCalls* calls = nullptr;

BOOL WINAPI SetDefaultDllDirectoriesStandIn(DWORD flags) {
    calls->searchRestrictions.push_back(flags);
    return TRUE;
}

FARPROC WINAPI GetProcAddressStandIn(HMODULE module, LPCSTR name) {
    if (HIWORD(reinterpret_cast<UINT_PTR>(name)) != 0 && std::string(name) == "SetDefaultDllDirectories") {
        if (!calls->hasSetDefaultDllDirectories) return nullptr;
        return reinterpret_cast<FARPROC>(reinterpret_cast<void*>(&SetDefaultDllDirectoriesStandIn));
    }
    return reinterpret_cast<decltype(&GetProcAddress)>(calls->getProcAddress->Original())(module, name);
}

HMODULE WINAPI LoadLibraryExStandIn(LPCWSTR path, HANDLE file, DWORD flags) {
    calls->loads.emplace_back(path, flags);
    return reinterpret_cast<decltype(&LoadLibraryExW)>(calls->loadLibraryEx->Original())(path, file, flags);
}

std::wstring SystemFolder() {
    wchar_t folder[MAX_PATH];
    return std::wstring(folder, GetSystemDirectoryW(folder, MAX_PATH));
}

TEST(PrepareProcess, FailsCriticalErrorsWithoutWindowsBox) {
    StartCalls watched;
    calls = &watched;
    watched.getProcAddress =
        std::make_unique<ImportHook>("kernel32.dll", "GetProcAddress", reinterpret_cast<void*>(&GetProcAddressStandIn));
    UINT previous = SetErrorMode(0);
    PrepareProcess();
    UINT mode = GetErrorMode();
    SetErrorMode(previous);
    watched.getProcAddress.reset();
    calls = nullptr;
    EXPECT_TRUE(mode & SEM_FAILCRITICALERRORS) << "error mode " << mode;
}

// The DLL search is restricted to the system folder where Windows has the call; on Windows 7
// without it, the DLLs that Windows loads later are loaded at once, each by its full path in the
// system folder, never by a bare name that the search would look for beside the setup first.
TEST(PrepareProcess, KeepsPlantedDllsOutWithOrWithoutSetDefaultDllDirectories) {
    for (bool hasCall : {true, false}) {
        SCOPED_TRACE(hasCall ? "SetDefaultDllDirectories" : "Windows 7 without it");
        StartCalls watched;
        watched.hasSetDefaultDllDirectories = hasCall;
        calls = &watched;
        watched.getProcAddress = std::make_unique<ImportHook>("kernel32.dll", "GetProcAddress",
                                                              reinterpret_cast<void*>(&GetProcAddressStandIn));
        watched.loadLibraryEx = std::make_unique<ImportHook>("kernel32.dll", "LoadLibraryExW",
                                                             reinterpret_cast<void*>(&LoadLibraryExStandIn));
        UINT previous = GetErrorMode();
        PrepareProcess();
        SetErrorMode(previous);
        watched.getProcAddress.reset();
        watched.loadLibraryEx.reset();
        calls = nullptr;

        if (hasCall) {
            EXPECT_EQ(watched.searchRestrictions, std::vector<DWORD>{LOAD_LIBRARY_SEARCH_SYSTEM32});
            EXPECT_TRUE(watched.loads.empty()) << "nothing preloaded where the search is restricted";
            continue;
        }
        EXPECT_TRUE(watched.searchRestrictions.empty());
        std::vector<std::pair<std::wstring, DWORD>> expected;
        for (const wchar_t* dll : {L"uxtheme.dll", L"userenv.dll", L"setupapi.dll", L"apphelp.dll", L"propsys.dll",
                                   L"dwmapi.dll", L"cryptbase.dll", L"oleacc.dll", L"clbcatq.dll", L"version.dll"}) {
            expected.emplace_back(SystemFolder() + L"\\" + dll, DWORD{LOAD_WITH_ALTERED_SEARCH_PATH});
        }
        EXPECT_EQ(watched.loads, expected);
        // What Wine has of them is now loaded, from the system folder.
        for (const auto& [path, flags] : expected) {
            if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) continue;
            HMODULE loaded = GetModuleHandleW(path.substr(path.rfind(L'\\') + 1).c_str());
            EXPECT_NE(loaded, nullptr) << driver::Narrow(path);
        }
    }
}

}  // namespace
