#include "tools/TargetPath.h"

#include <windows.h>

#include <vector>

#include "ui/Control.h"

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

// The long form of path, or "" where it does not exist (or cannot be read). GetLongPathNameW
// reads each part's folder in turn, so a path that is not there is first asked for once, and
// one that is gets a buffer that mostly fits at the first call.
std::wstring LongPath(const std::wstring& path) {
    if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) return L"";
    std::vector<wchar_t> buffer(MAX_PATH);
    for (int attempt = 0; attempt < 2; ++attempt) {
        DWORD length = GetLongPathNameW(path.c_str(), buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) return L"";
        if (length < buffer.size()) return std::wstring(buffer.data(), length);
        buffer.resize(length);  // the size it needs, its terminator included
    }
    return L"";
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

// The text between two "%" names a variable: one whose expansion is not the text itself.
bool VariableExists(const std::wstring& name) {
    if (name.empty()) return false;
    std::wstring reference = L"%" + name + L"%";
    DWORD size = ExpandEnvironmentStringsW(reference.c_str(), nullptr, 0);
    if (size == 0) return false;
    std::vector<wchar_t> value(size);
    DWORD length = ExpandEnvironmentStringsW(reference.c_str(), value.data(), size);
    return length > 0 && length <= size && std::wstring(value.data()) != reference;
}

// Each "%" pair, left to right as ExpandEnvironmentStringsW pairs them, names a variable.
bool AllVariablesExist(const std::wstring& text) {
    for (size_t open = text.find(L'%'); open != std::wstring::npos;) {
        size_t close = text.find(L'%', open + 1);
        if (close == std::wstring::npos) return true;
        if (!VariableExists(text.substr(open + 1, close - open - 1))) return false;
        open = text.find(L'%', close + 1);
    }
    return true;
}

bool IsDriveLetter(wchar_t c) { return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z'); }

// path without a "\\?\" or "\\.\" before it (either separator): "\\?\C:\T42" as "C:\T42",
// "\\?\UNC\server\share" as "\\server\share"; path itself without such a prefix; nothing for
// any other prefixed form, a volume or a device, which is no folder to install to.
std::optional<std::wstring> WithoutPrefix(const std::wstring& path) {
    if (path.size() < 4 || !IsSeparator(path[0]) || !IsSeparator(path[1]) || (path[2] != L'?' && path[2] != L'.') ||
        !IsSeparator(path[3])) {
        return path;
    }
    std::wstring rest = path.substr(4);
    if (rest.size() >= 3 && IsDriveLetter(rest[0]) && rest[1] == L':' && IsSeparator(rest[2])) return rest;
    if (rest.size() > 4 && CompareStringOrdinal(rest.c_str(), 3, L"UNC", 3, TRUE) == CSTR_EQUAL &&
        IsSeparator(rest[3]) && !IsSeparator(rest[4])) {
        return L"\\\\" + rest.substr(4);
    }
    return std::nullopt;
}

size_t NextSeparator(const std::wstring& path, size_t from) {
    size_t found = path.find_first_of(L"\\/", from);
    return found == std::wstring::npos ? path.size() : found;
}

// What comes before the first folder name of path: "C:\", "C:", "\\server\share\", "\" or "".
size_t LeadLength(const std::wstring& path) {
    if (path.size() >= 2 && path[1] == L':') return path.size() >= 3 && IsSeparator(path[2]) ? 3 : 2;
    if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) {
        size_t server = NextSeparator(path, 2);
        if (server == path.size()) return server;
        size_t share = NextSeparator(path, server + 1);
        return share == path.size() ? share : share + 1;
    }
    return !path.empty() && IsSeparator(path[0]) ? 1 : 0;
}

// CON, PRN, AUX, NUL, COM1-COM9 and LPT1-LPT9 name devices in every folder, whatever follows the
// name's first "." (and the spaces before it): Windows takes "C:\T42\con.txt" as "\\.\con".
bool IsDeviceName(const std::wstring& part) {
    std::wstring base = part.substr(0, part.find_first_of(L".:"));
    while (!base.empty() && base.back() == L' ') base.pop_back();
    auto is = [&base](const std::wstring& name) {
        return CompareStringOrdinal(base.c_str(), static_cast<int>(base.size()), name.c_str(),
                                    static_cast<int>(name.size()), TRUE) == CSTR_EQUAL;
    };
    if (is(L"CON") || is(L"PRN") || is(L"AUX") || is(L"NUL")) return true;
    if (base.size() != 4 || base[3] < L'1' || base[3] > L'9') return false;
    return is(L"COM" + base.substr(3)) || is(L"LPT" + base.substr(3));
}

// path with the trailing spaces and dots of each part dropped, as Windows drops them from the
// name of a folder it makes: "C:\T42 \" makes "C:\T42", under which no file of "C:\T42 \" is
// ever found. "." and ".." parts stay, for the system's parsing; nothing where a part is left
// empty or names a device.
std::optional<std::wstring> WithNamesAsMade(const std::wstring& path) {
    const size_t lead = LeadLength(path);
    std::wstring made = path.substr(0, lead);
    for (size_t start = lead; start < path.size();) {
        size_t end = NextSeparator(path, start);
        std::wstring part = path.substr(start, end - start);
        if (!part.empty() && part != L"." && part != L"..") {
            size_t kept = part.find_last_not_of(L" .");
            if (kept == std::wstring::npos || IsDeviceName(part)) return std::nullopt;
            part.erase(kept + 1);
        }
        made += part;
        if (end < path.size()) made += L'\\';
        start = end + 1;
    }
    return made;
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

std::optional<std::wstring> ExpandVariables(const std::wstring& text) {
    if (!AllVariablesExist(text)) return std::nullopt;
    DWORD size = ExpandEnvironmentStringsW(text.c_str(), nullptr, 0);
    if (size == 0) return std::nullopt;
    std::vector<wchar_t> expanded(size);
    DWORD length = ExpandEnvironmentStringsW(text.c_str(), expanded.data(), size);
    if (length == 0 || length > size) return std::nullopt;
    return std::wstring(expanded.data());
}

std::wstring ConfiguredTarget(const std::wstring& path, const std::wstring& setupFolder) {
    std::optional<std::wstring> expanded = ExpandVariables(path);
    return expanded ? AgainstFolder(*expanded, setupFolder) : path;
}

TTargetFolder TakeTargetFolder(const std::wstring& given) {
    TTargetFolder target;
    if (!AllVariablesExist(given)) return target;
    std::optional<std::wstring> unprefixed = WithoutPrefix(given);
    std::optional<std::wstring> made = unprefixed ? WithNamesAsMade(*unprefixed) : std::nullopt;
    if (!made) return target;
    target.folder = CanonicalFolder(*made);
    std::optional<std::string> exact = NarrowExact(target.folder);
    target.outcome = exact ? TTargetFolder::kTaken : TTargetFolder::kNotInCodePage;
    target.exact = exact.value_or("");
    return target;
}

std::string FileInFolder(const std::string& folder, const std::string& name) {
    return !folder.empty() && folder.back() == '\\' ? folder + name : folder + "\\" + name;
}
