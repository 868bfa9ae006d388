#include "tools/Config.h"

#include <vector>

#include "tools/Scoped.h"
#include "tools/System.h"

namespace {

const wchar_t kBlanks[] = L" \t\r\n\v\f";

std::wstring Trimmed(const std::wstring& text) {
    size_t first = text.find_first_not_of(kBlanks);
    if (first == std::wstring::npos) return L"";
    return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

bool SameName(const std::wstring& a, const wchar_t* b) {
    return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b, -1, TRUE) == CSTR_EQUAL;
}

// The file's text, as the private-profile functions read it: UTF-16 after its byte-order mark,
// UTF-8 after its own, else the system code page. Empty when the file cannot be read.
std::wstring ReadText(const std::wstring& path) {
    ScopedHandle file(CreateFileW(ExtendedLengthPath(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    LARGE_INTEGER size{};
    if (!file.Valid() || !GetFileSizeEx(file.Get(), &size) || size.QuadPart > (64 << 20)) return L"";
    std::vector<char> bytes(static_cast<size_t>(size.QuadPart));
    DWORD read = 0;
    if (!bytes.empty() && !ReadFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr)) {
        return L"";
    }
    bytes.resize(read);
    if (read >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF && static_cast<unsigned char>(bytes[1]) == 0xFE) {
        return std::wstring(reinterpret_cast<const wchar_t*>(bytes.data() + 2), (read - 2) / 2);
    }
    UINT codePage = CP_ACP;
    size_t start = 0;
    if (read >= 3 && bytes[0] == '\xEF' && bytes[1] == '\xBB' && bytes[2] == '\xBF') {
        codePage = CP_UTF8;
        start = 3;
    }
    int length = MultiByteToWideChar(codePage, 0, bytes.data() + start, static_cast<int>(read - start), nullptr, 0);
    std::wstring text(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(codePage, 0, bytes.data() + start, static_cast<int>(read - start), text.data(), length);
    return text;
}

// The private-profile functions' reading of text: the first section of that name, the first
// key of that name in it, names in any letter case, the blanks around the value and one pair
// of quotation marks (double or single) dropped.
std::wstring ProfileValue(const std::wstring& text, const wchar_t* section, const wchar_t* key) {
    bool inSection = false, sectionSeen = false;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find(L'\n', start);
        if (end == std::wstring::npos) end = text.size();
        std::wstring line = Trimmed(text.substr(start, end - start));
        start = end + 1;
        if (!line.empty() && line[0] == L'[') {
            if (sectionSeen) return L"";
            size_t close = line.find_last_of(L']');
            inSection = SameName(Trimmed(line.substr(1, close == std::wstring::npos ? std::wstring::npos : close - 1)),
                                 section);
            sectionSeen = inSection;
            continue;
        }
        size_t equals = line.find(L'=');
        if (!inSection || equals == std::wstring::npos || !SameName(Trimmed(line.substr(0, equals)), key)) continue;
        std::wstring value = Trimmed(line.substr(equals + 1));
        if (value.size() >= 2 && (value[0] == L'"' || value[0] == L'\'') && value.back() == value[0]) {
            value = value.substr(1, value.size() - 2);
        }
        return value;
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
