#include "tools/Config.h"

#include <algorithm>
#include <vector>

#include "tools/Scoped.h"
#include "tools/System.h"

namespace {

bool IsBlank(wchar_t c) { return c == L' ' || (c >= L'\t' && c <= L'\r'); }

// [begin, end) without the blanks at either end.
void Trim(const wchar_t*& begin, const wchar_t*& end) {
    while (begin < end && IsBlank(*begin)) ++begin;
    while (end > begin && IsBlank(end[-1])) --end;
}

bool SameName(const wchar_t* begin, const wchar_t* end, const wchar_t* name) {
    return CompareStringOrdinal(begin, static_cast<int>(end - begin), name, -1, TRUE) == CSTR_EQUAL;
}

// The file's text, as the private-profile functions read it: UTF-16 after its byte-order mark,
// UTF-8 after its own, else the system code page. Empty when the file cannot be read.
std::wstring ReadText(const std::wstring& path) {
    ScopedHandle file(CreateFileW(ExtendedLengthPath(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    LARGE_INTEGER size{};
    if (!file.Valid() || !GetFileSizeEx(file.Get(), &size) || size.QuadPart > (64 << 20)) return L"";
    std::vector<char> bytes(static_cast<size_t>(size.QuadPart) + 2);
    DWORD read = 0;
    if (!ReadFile(file.Get(), bytes.data(), static_cast<DWORD>(size.QuadPart), &read, nullptr)) return L"";
    const char* text = bytes.data();
    if (read >= 2 && text[0] == '\xFF' && text[1] == '\xFE') {
        return std::wstring(reinterpret_cast<const wchar_t*>(text + 2), (read - 2) / 2);
    }
    UINT codePage = CP_ACP;
    if (read >= 3 && text[0] == '\xEF' && text[1] == '\xBB' && text[2] == '\xBF') {
        codePage = CP_UTF8;
        text += 3;
        read -= 3;
    }
    int length = MultiByteToWideChar(codePage, 0, text, static_cast<int>(read), nullptr, 0);
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(codePage, 0, text, static_cast<int>(read), wide.data(), length);
    return wide;
}

// The private-profile functions' reading of text: the first section of that name, the first
// key of that name in it, names in any letter case, the blanks around the value and one pair
// of quotation marks (double or single) dropped.
std::wstring ProfileValue(const std::wstring& text, const wchar_t* section, const wchar_t* key) {
    bool inSection = false;
    for (const wchar_t *line = text.c_str(), *textEnd = line + text.size(); line < textEnd;) {
        const wchar_t* next = std::find(line, textEnd, L'\n');
        const wchar_t *begin = line, *end = next;
        line = next + 1;
        Trim(begin, end);
        if (begin < end && *begin == L'[') {
            if (inSection) break;  // only the first section of that name counts
            const wchar_t* close = end;
            while (close > begin + 1 && close[-1] != L']') --close;
            const wchar_t *name = begin + 1, *nameEnd = close > begin + 1 ? close - 1 : end;
            Trim(name, nameEnd);
            inSection = SameName(name, nameEnd, section);
            continue;
        }
        const wchar_t* equals = std::find(begin, end, L'=');
        const wchar_t* keyEnd = equals;
        Trim(begin, keyEnd);
        if (!inSection || equals == end || !SameName(begin, keyEnd, key)) continue;
        const wchar_t* value = equals + 1;
        Trim(value, end);
        if (end - value >= 2 && (*value == L'"' || *value == L'\'') && end[-1] == *value) {
            ++value;
            --end;
        }
        return std::wstring(value, end);
    }
    return L"";
}

}  // namespace

// The private-profile functions take no path of MAX_PATH characters or more on Windows before 10,
// nor on 10 unless long paths are switched on there; reading such a file through its short
// name fails where the volume keeps no short names, as data volumes often do. A file that long
// is read here, through the extended-length path, by the same rules.
std::wstring ReadProfileString(const std::wstring& path, const wchar_t* section, const wchar_t* key, DWORD maxChars) {
    if (path.size() >= MAX_PATH) return ProfileValue(ReadText(path), section, key).substr(0, maxChars);
    std::vector<wchar_t> value(maxChars + 1);
    DWORD length = GetPrivateProfileStringW(section, key, L"", value.data(), maxChars + 1, path.c_str());
    return std::wstring(value.data(), length);
}

TSetupConfig ReadSetupConfig(const std::wstring& folder) {
    const DWORD kValueChars = 2047;  // at most 2047 characters of a value are read
    TSetupConfig config;
    if (folder.empty()) return config;
    std::wstring file = folder + L"t42.ini";
    config.path = ReadProfileString(file, L"T42setup", L"path", kValueChars);
    config.regFile = ReadProfileString(file, L"T42setup", L"regfile", kValueChars);
    if (!config.regFile.empty()) config.regFile = folder + config.regFile;
    return config;
}
