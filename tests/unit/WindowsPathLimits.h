#pragma once
// Makes this test program's file calls refuse a path of MAX_PATH characters or more without the
// extended-length prefix ("\\?\"), as Windows does for a program that is not long-path aware, on
// Windows 7, and on Windows 10 unless long paths are switched on; and gives no short (8.3)
// names, as on a volume where they are switched off. Wine takes such paths, so without this
// nothing here would show a call that fails on Windows. The wide calls that this program imports
// are swapped in its import table (the setup tools are linked into it) while the object lives.
#include <windows.h>

#include <cwchar>
#include <map>
#include <memory>
#include <string>

#include "ImportHook.h"

class WindowsPathLimits {
public:
    WindowsPathLimits() {
        self_ = this;
        Hook("CreateFileW", reinterpret_cast<void*>(&CreateFileStandIn));
        Hook("GetFileAttributesW", reinterpret_cast<void*>(&GetFileAttributesStandIn));
        Hook("GetPrivateProfileStringW", reinterpret_cast<void*>(&GetPrivateProfileStringStandIn));
        Hook("GetShortPathNameW", reinterpret_cast<void*>(&GetShortPathNameStandIn));
        Hook("CopyFileW", reinterpret_cast<void*>(&CopyFileStandIn));
        Hook("MoveFileExW", reinterpret_cast<void*>(&MoveFileExStandIn));
        Hook("DeleteFileW", reinterpret_cast<void*>(&DeleteFileStandIn));
        Hook("CreateDirectoryW", reinterpret_cast<void*>(&CreateDirectoryStandIn));
        Hook("FindFirstFileW", reinterpret_cast<void*>(&FindFirstFileStandIn));
    }
    WindowsPathLimits(const WindowsPathLimits&) = delete;
    WindowsPathLimits& operator=(const WindowsPathLimits&) = delete;
    ~WindowsPathLimits() { self_ = nullptr; }

    // How many calls were refused, for a test to show that the limit was met.
    int Refused = 0;

    static bool TooLong(LPCWSTR path) {
        return path && std::wcslen(path) >= MAX_PATH && std::wcsncmp(path, L"\\\\?\\", 4) != 0;
    }

private:
    void Hook(const char* function, void* standIn) {
        if (auto hook = ImportHook::IfImported("kernel32.dll", function, standIn)) hooks_[function] = std::move(hook);
    }
    template <class Function>
    static Function Original(const char* function) {
        return reinterpret_cast<Function>(self_->hooks_.at(function)->Original());
    }
    template <class Result>
    static Result Refuse(Result failure) {
        ++self_->Refused;
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return failure;
    }

    static HANDLE WINAPI CreateFileStandIn(LPCWSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                                           DWORD disposition, DWORD flags, HANDLE templateFile) {
        if (TooLong(path)) return Refuse(INVALID_HANDLE_VALUE);
        return Original<decltype(&CreateFileW)>("CreateFileW")(path, access, share, security, disposition, flags,
                                                               templateFile);
    }
    static DWORD WINAPI GetFileAttributesStandIn(LPCWSTR path) {
        if (TooLong(path)) return Refuse(INVALID_FILE_ATTRIBUTES);
        return Original<decltype(&GetFileAttributesW)>("GetFileAttributesW")(path);
    }
    // The file cannot be opened: the default comes back.
    static DWORD WINAPI GetPrivateProfileStringStandIn(LPCWSTR section, LPCWSTR key, LPCWSTR fallback, LPWSTR buffer,
                                                       DWORD size, LPCWSTR path) {
        if (TooLong(path)) {
            std::wstring value = fallback ? std::wstring(fallback).substr(0, size ? size - 1 : 0) : L"";
            if (size) std::wcscpy(buffer, value.c_str());
            Refuse(0);
            return static_cast<DWORD>(value.size());
        }
        return Original<decltype(&GetPrivateProfileStringW)>("GetPrivateProfileStringW")(section, key, fallback, buffer,
                                                                                         size, path);
    }
    // No short names: the path comes back as it was given.
    static DWORD WINAPI GetShortPathNameStandIn(LPCWSTR path, LPWSTR buffer, DWORD size) {
        if (TooLong(path)) return Refuse(DWORD{0});
        if (GetFileAttributesW(path) == INVALID_FILE_ATTRIBUTES) return 0;
        DWORD length = static_cast<DWORD>(std::wcslen(path));
        if (size <= length) return length + 1;
        std::wcscpy(buffer, path);
        return length;
    }
    static BOOL WINAPI CopyFileStandIn(LPCWSTR from, LPCWSTR to, BOOL failIfExists) {
        if (TooLong(from) || TooLong(to)) return Refuse(FALSE);
        return Original<decltype(&CopyFileW)>("CopyFileW")(from, to, failIfExists);
    }
    static BOOL WINAPI MoveFileExStandIn(LPCWSTR from, LPCWSTR to, DWORD flags) {
        if (TooLong(from) || TooLong(to)) return Refuse(FALSE);
        return Original<decltype(&MoveFileExW)>("MoveFileExW")(from, to, flags);
    }
    static BOOL WINAPI DeleteFileStandIn(LPCWSTR path) {
        if (TooLong(path)) return Refuse(FALSE);
        return Original<decltype(&DeleteFileW)>("DeleteFileW")(path);
    }
    static BOOL WINAPI CreateDirectoryStandIn(LPCWSTR path, LPSECURITY_ATTRIBUTES security) {
        if (TooLong(path)) return Refuse(FALSE);
        return Original<decltype(&CreateDirectoryW)>("CreateDirectoryW")(path, security);
    }
    static HANDLE WINAPI FindFirstFileStandIn(LPCWSTR path, LPWIN32_FIND_DATAW found) {
        if (TooLong(path)) return Refuse(INVALID_HANDLE_VALUE);
        return Original<decltype(&FindFirstFileW)>("FindFirstFileW")(path, found);
    }

    static inline WindowsPathLimits* self_ = nullptr;
    std::map<std::string, std::unique_ptr<ImportHook>> hooks_;
};
