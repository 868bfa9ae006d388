#include "tools/Config.h"

#include <algorithm>
#include <new>
#include <vector>

#include "tools/Scoped.h"
#include "tools/System.h"

namespace {

// The private-profile functions' blanks: the ASCII white space, and ^Z, which ends the text of
// files written by old DOS editors.
bool IsBlank(wchar_t c) { return c == L' ' || (c >= L'\t' && c <= L'\r') || c == 0x1A; }

// [begin, end) without the blanks at either end.
void Trim(const wchar_t*& begin, const wchar_t*& end) {
    while (begin < end && IsBlank(*begin)) ++begin;
    while (end > begin && IsBlank(end[-1])) --end;
}

// The private-profile functions keep names and values as zero-terminated strings: a NUL in the
// file ends the name or value it is in.
const wchar_t* UpToNul(const wchar_t* begin, const wchar_t* end) { return std::find(begin, end, L'\0'); }

bool SameName(const wchar_t* begin, const wchar_t* end, const wchar_t* name) {
    end = UpToNul(begin, end);
    return CompareStringOrdinal(begin, static_cast<int>(end - begin), name, -1, TRUE) == CSTR_EQUAL;
}

std::wstring Widen(UINT codePage, const char* text, DWORD size) {
    int length = MultiByteToWideChar(codePage, 0, text, static_cast<int>(size), nullptr, 0);
    std::wstring wide(static_cast<size_t>(length > 0 ? length : 0), L'\0');
    if (length > 0) MultiByteToWideChar(codePage, 0, text, static_cast<int>(size), wide.data(), length);
    return wide;
}

// UTF-8 is taken without its mark where the bytes are valid UTF-8 and not all ASCII: Notepad
// saves so since Windows 10 1903, and the same bytes read in code page 1250 ("Ĺ»ĂłĹ‚w" for
// "Żółw") are letters of a folder that nobody named. A file of the system code page is seldom
// valid UTF-8 once it holds a letter beyond ASCII.
bool IsUtf8Beyond127(const char* text, DWORD size) {
    bool beyond = false;
    for (DWORD i = 0; i < size && !beyond; ++i) beyond = static_cast<unsigned char>(text[i]) > 127;
    return beyond && MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, static_cast<int>(size), nullptr, 0) > 0;
}

// The file's text: UTF-16 (either byte order) after its byte-order mark, UTF-8 after its own or
// where it is valid UTF-8 beyond ASCII, else the system code page; the mark itself is no part of
// the text. Read the same on every Windows: the private-profile functions of some take a UTF-8
// mark as text, and none reads UTF-8 without it. Empty when the file cannot be read.
std::wstring ReadText(const std::wstring& path) {
    ScopedHandle file(CreateFileW(ExtendedLengthPath(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    LARGE_INTEGER size{};
    // The system reads a file of any size that fits in memory: so does this, up to what one read
    // takes.
    if (!file.Valid() || !GetFileSizeEx(file.Get(), &size) || size.QuadPart >= 0x7FFFFFFF) return L"";
    std::vector<char> bytes(static_cast<size_t>(size.QuadPart) + 2);
    DWORD read = 0;
    if (!ReadFile(file.Get(), bytes.data(), static_cast<DWORD>(size.QuadPart), &read, nullptr)) return L"";
    const char* text = bytes.data();
    if (read >= 3 && text[0] == '\xEF' && text[1] == '\xBB' && text[2] == '\xBF') {
        return Widen(CP_UTF8, text + 3, read - 3);
    }
    if (read >= 2 && text[0] == '\xFF' && text[1] == '\xFE') {
        return std::wstring(reinterpret_cast<const wchar_t*>(text + 2), (read - 2) / 2);
    }
    if (read >= 2 && text[0] == '\xFE' && text[1] == '\xFF') {
        std::wstring wide((read - 2) / 2, L'\0');
        for (size_t i = 0; i < wide.size(); ++i) {
            wide[i] = static_cast<wchar_t>((static_cast<unsigned char>(text[2 + 2 * i]) << 8) |
                                           static_cast<unsigned char>(text[3 + 2 * i]));
        }
        return wide;
    }
    return Widen(IsUtf8Beyond127(text, read) ? CP_UTF8 : CP_ACP, text, read);
}

// What the private-profile functions copy of a value into a buffer of bufferChars characters:
// one pair of quotation marks (double or single) dropped, and the text cut to the buffer. A
// quoted value that only just fits loses its last character along with the closing mark, as
// the system's copy does.
std::wstring CopiedValue(const wchar_t* value, const wchar_t* end, DWORD bufferChars) {
    end = UpToNul(value, end);
    bool quoted = end - value >= 2 && (*value == L'"' || *value == L'\'') && end[-1] == *value;
    if (quoted) ++value;
    size_t length = static_cast<size_t>(end - value);
    std::wstring copied(value, std::min<size_t>(length, bufferChars - 1));
    if (quoted && bufferChars >= length && !copied.empty()) copied.pop_back();
    return copied;
}

// The private-profile functions' reading of text: lines end at a CR or an LF, each alone or in
// any run; a section starts at a line "[name]" (a "[" line without "]" is a key line), and only
// the first section of that name counts; the first key of that name in it, with or without an
// "=", gives the value; names in any letter case, blanks around names and values dropped.
std::wstring ProfileValue(const std::wstring& text, const wchar_t* section, const wchar_t* key, DWORD bufferChars) {
    bool inSection = false;
    for (const wchar_t *line = text.c_str(), *textEnd = line + text.size(); line < textEnd;) {
        const wchar_t* next = line;
        while (next < textEnd && *next != L'\r' && *next != L'\n') ++next;
        const wchar_t *begin = line, *end = next;
        line = next + 1;
        Trim(begin, end);
        if (begin == end) continue;
        const wchar_t* close = end;  // the name ends at the line's last "]"
        while (close > begin + 1 && close[-1] != L']') --close;
        if (*begin == L'[' && close > begin + 1) {
            if (inSection) break;  // only the first section of that name counts
            const wchar_t *name = begin + 1, *nameEnd = close - 1;
            Trim(name, nameEnd);
            inSection = SameName(name, nameEnd, section);
            continue;
        }
        const wchar_t* equals = std::find(begin, end, L'=');
        const wchar_t* keyEnd = equals;
        Trim(begin, keyEnd);
        if (!inSection || !SameName(begin, keyEnd, key)) continue;
        if (equals == end) return L"";  // the key without a value
        const wchar_t* value = equals + 1;
        Trim(value, end);
        return CopiedValue(value, end, bufferChars);
    }
    return L"";
}

}  // namespace

// Read by the program itself, through the extended-length path, whatever the path's length: the
// private-profile functions take no path of MAX_PATH characters or more on Windows before 10 (nor
// on 10 unless long paths are switched on there), and they read the file's encoding otherwise
// than on another Windows (see ReadText).
std::wstring ReadProfileString(const std::wstring& path, const wchar_t* section, const wchar_t* key, DWORD maxChars) {
    try {
        return ProfileValue(ReadText(path), section, key, maxChars + 1);
    } catch (const std::bad_alloc&) {
        return L"";  // a file too large for the memory left reads as one that cannot be read
    }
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
