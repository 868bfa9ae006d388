#include "tools/Config.h"

#include <vector>

namespace {

// The private-profile functions of Wine (and of Windows without long-path support) take no path
// of MAX_PATH characters or more: such a file is read through its short name, where the volume
// keeps short names.
std::wstring ProfilePath(const std::wstring& path) {
    if (path.size() < MAX_PATH) return path;
    DWORD size = GetShortPathNameW(path.c_str(), nullptr, 0);
    if (size == 0) return path;
    std::vector<wchar_t> shortPath(size);
    DWORD length = GetShortPathNameW(path.c_str(), shortPath.data(), size);
    return length > 0 && length < size ? std::wstring(shortPath.data(), length) : path;
}

}  // namespace

std::wstring ReadProfileString(const std::wstring& path, const wchar_t* section, const wchar_t* key, DWORD maxChars) {
    std::vector<wchar_t> value(maxChars + 1);
    DWORD length = GetPrivateProfileStringW(section, key, L"", value.data(), maxChars + 1, ProfilePath(path).c_str());
    return std::wstring(value.data(), length);
}
