#include "tools/TargetPath.h"

#include <windows.h>

#include <vector>

namespace {

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

// The length of the root of a full path: 3 for "C:\", "\\server\share\" for UNC.
size_t RootLength(const std::wstring& path) {
    if (path.size() >= 3 && path[1] == L':') return 3;
    if (path.rfind(L"\\\\", 0) != 0) return 0;
    size_t server = path.find(L'\\', 2);
    if (server == std::wstring::npos) return path.size();
    size_t share = path.find(L'\\', server + 1);
    return share == std::wstring::npos ? path.size() : share + 1;
}

std::wstring FileInFolderW(const std::wstring& folder, const std::wstring& name) {
    return !folder.empty() && folder.back() == L'\\' ? folder + name : folder + L"\\" + name;
}

std::wstring FullPath(const std::wstring& path) {
    DWORD size = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (size == 0) return path;
    std::vector<wchar_t> buffer(size);
    DWORD length = GetFullPathNameW(path.c_str(), size, buffer.data(), nullptr);
    return length > 0 && length < size ? std::wstring(buffer.data(), length) : path;
}

// The long form of path, or "" where it does not exist (or cannot be read).
std::wstring LongPath(const std::wstring& path) {
    DWORD size = GetLongPathNameW(path.c_str(), nullptr, 0);
    if (size == 0) return L"";
    std::vector<wchar_t> buffer(size);
    DWORD length = GetLongPathNameW(path.c_str(), buffer.data(), size);
    return length > 0 && length < size ? std::wstring(buffer.data(), length) : L"";
}

// path with the longest part of it that exists in its long form.
std::wstring WithLongParts(const std::wstring& path) {
    const size_t root = RootLength(path);
    for (size_t end = path.size();;) {
        std::wstring existing = LongPath(path.substr(0, end));
        if (!existing.empty()) {
            std::wstring rest = path.substr(end);  // the parts still to be made
            if (!rest.empty() && rest.front() == L'\\') rest.erase(0, 1);
            return rest.empty() ? existing : FileInFolderW(existing, rest);
        }
        if (end <= root) return path;
        size_t cut = path.rfind(L'\\', end - 1);
        end = cut == std::wstring::npos || cut < root ? root : cut;
    }
}

}  // namespace

std::wstring CanonicalFolder(const std::wstring& folder) {
    if (folder.empty()) return folder;
    // The system's own parsing: "/" to "\", "." and ".." parts and doubled separators go.
    std::wstring full = FullPath(folder);
    while (full.size() > RootLength(full) && full.size() > 1 && full.back() == L'\\') full.pop_back();
    return WithLongParts(full);
}

std::wstring AgainstFolder(const std::wstring& path, const std::wstring& base) {
    if (path.empty()) return path;
    if (path.size() >= 2 && path[1] == L':') {
        // "D:T42" names a folder below D:'s working folder, which an elevated setup does not share
        // with whoever wrote the file: its root is meant.
        if (path.size() == 2 || !IsSeparator(path[2])) return path.substr(0, 2) + L"\\" + path.substr(2);
        return path;
    }
    if (IsSeparator(path[0])) {
        if (path.size() >= 2 && IsSeparator(path[1])) return path;  // UNC
        std::wstring root = base.substr(0, RootLength(base));
        if (!root.empty() && root.back() == L'\\') root.pop_back();
        return root + path;
    }
    if (base.empty()) return path;
    return IsSeparator(base.back()) ? base + path : base + L"\\" + path;
}

std::string FileInFolder(const std::string& folder, const std::string& name) {
    return !folder.empty() && folder.back() == '\\' ? folder + name : folder + "\\" + name;
}
