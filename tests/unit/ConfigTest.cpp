// The configuration file read through the wide API: from a folder whose name the system code page
// may not hold, and from one whose path is longer than MAX_PATH.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "Driver.h"
#include "WidePaths.h"
#include "WindowsPathLimits.h"
#include "tools/Config.h"

namespace {

// Each folder gets the same t42.ini and the same four lookups, so a failure can only come from the
// kind of path. SCOPED_TRACE names the row that failed.
TEST(ReadProfileString, ReadsTheFileFromAnyFolder) {
    // Each relative folder starts with a backslash, so it joins straight onto the temporary
    // folder's path. The cleanup at the end of the loop counts on that too.
    const std::pair<const char*, std::wstring> cases[] = {
        {"a plain folder", L"\\setup"},
        {"Polish letters", L"\\Instalator Żółw"},
        {"a path longer than MAX_PATH", widepaths::LongRelativeFolder()},
    };
    for (const auto& [what, relative] : cases) {
        SCOPED_TRACE(what);
        driver::TempDir dir("config");
        std::wstring ini = widepaths::MakeFolders(driver::Widen(dir.Path()), relative) + L"\\t42.ini";
        // Guards the test itself: if the long row came out at MAX_PATH or less, it would prove
        // nothing. The short rows pass on the first operand; L"\\setup", for one, has 6
        // characters.
        EXPECT_TRUE(relative.size() < 100 || ini.size() > MAX_PATH) << "the long case is long";
        // The value has blanks on both sides of its quotation marks, so the lookups below show
        // that blanks and quotes are both taken off.
        widepaths::WriteWide(ini, "[T42setup]\r\npath=  \"D:\\Apps\\T42\"  \r\nregfile=keys.reg\r\n");

        EXPECT_EQ(ReadProfileString(ini, L"T42setup", L"path", 2047), L"D:\\Apps\\T42");
        // The section and the key are asked for in another letter case than the file has, and must
        // match all the same.
        EXPECT_EQ(ReadProfileString(ini, L"t42SETUP", L"REGFILE", 2047), L"keys.reg");
        EXPECT_EQ(ReadProfileString(ini, L"T42setup", L"missing", 2047), L"");
        // The limit counts the value without its opening quote: four characters are D, the colon,
        // the backslash and A.
        EXPECT_EQ(ReadProfileString(ini, L"T42setup", L"path", 4), L"D:\\A") << "at most maxChars characters";
        // Deletes from the topmost folder made. The search starts at 1 to skip the leading
        // backslash; with no second one it gives npos, and substr then takes the whole name. The
        // long path is thus cut to its first folder, and its whole tree goes with it.
        widepaths::DeleteTree(driver::Widen(dir.Path()) + relative.substr(0, relative.find(L'\\', 1)));
    }
}

// Builds a file's bytes by hand: the byte-order mark, then two bytes for each wchar_t, which is
// one UTF-16 unit on Windows. U+017B becomes 7B 01 in little-endian order and 01 7B in big-endian.
std::string Utf16(const std::wstring& text, bool bigEndian) {
    std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (wchar_t c : text) {
        char low = static_cast<char>(c & 0xFF), high = static_cast<char>(c >> 8);
        // The braces matter: they make a string of these two characters, where parentheses would
        // take the first as a repeat count.
        bytes += bigEndian ? std::string{high, low} : std::string{low, high};
    }
    return bytes;
}

// One reader of the program's own for every path length, by the private-profile functions'
// rules: each row reads the same from a short path and from one longer than MAX_PATH, and, but
// for UTF-8 without its mark, as the system's reader (Wine's, here) reads the short one.
TEST(ReadProfileString, ReadsEveryPathByTheRulesOfTheSystem) {
    struct Case {
        const char* what;
        // A std::string and not a char pointer, since some rows hold a NUL. Those rows need the s
        // suffix on the literal as well, or the content would end at its first NUL.
        std::string content;
        const wchar_t* key;
        std::wstring expected;
        bool asTheSystem = true;  // the system's reader gives the same
    };
    using namespace std::string_literals;
    // 64 << 20 is 67,108,864 bytes, so the 22 bytes put before it in its row take the file past 64
    // MiB. The key comes first and must still be found.
    const std::string filler(64 << 20, 'x');
    // Three rows fix an odd edge of the 2047 limit for quoted values: 2046 characters come back
    // whole, 2047 lose their last one and give 2046, and 2048 are cut to 2047. The closing rows
    // show that text without a mark counts as UTF-8 only if it is well formed; a sequence cut
    // short, a surrogate or an overlong form sends it to the system code page.
    const Case cases[] = {
        {"blanks and double quotes", "[T42setup]\r\npath=  \"D:\\Apps\\T42\"  \r\n", L"path", L"D:\\Apps\\T42"},
        {"single quotes", "[T42setup]\r\npath='D:\\x'\r\n", L"path", L"D:\\x"},
        {"one quotation mark only", "[T42setup]\r\npath=\"D:\\x\r\n", L"path", L"\"D:\\x"},
        {"names in another letter case", "[t42SETUP]\r\nPATH=a\r\n", L"path", L"a"},
        {"blanks around the names", "  [ T42setup ]  \r\n  path  =  a b  \r\n", L"path", L"a b"},
        {"the key of another section", "[other]\r\npath=x\r\n[T42setup]\r\nregfile=y\r\n", L"path", L""},
        {"the first of two keys", "[T42setup]\r\npath=first\r\npath=second\r\n", L"path", L"first"},
        {"the first of two sections", "[T42setup]\r\nregfile=r\r\n[T42setup]\r\npath=second\r\n", L"path", L""},
        {"an equals sign in the value", "[T42setup]\r\npath=a=b\r\n", L"path", L"a=b"},
        {"a comment", "[T42setup]\r\n;path=x\r\n", L"path", L""},
        {"line feeds only, no last one", "[T42setup]\npath=lf", L"path", L"lf"},
        {"an empty value", "[T42setup]\r\npath=\r\nregfile=r\r\n", L"path", L""},
        {"a line without an equals sign", "[T42setup]\r\npath\r\n", L"path", L""},
        {"UTF-16 with its byte-order mark", Utf16(L"[T42setup]\r\npath=u\r\n", false), L"path", L"u"},
        {"letters of the system code page", "[T42setup]\r\npath=C:\\\xAF\xF3\xB3w\r\n", L"path",
         driver::Widen("C:\\\xAF\xF3\xB3w")},
        {"a CR alone ends a line", "[T42setup]\rpath=a", L"path", L"a"},
        {"a CR inside a line of LF ends", "[T42setup]\npath=a\rb", L"path", L"a"},
        {"a [ line without ] is no header", "[T42setup\npath=X", L"path", L""},
        {"... and does not end the section", "[T42setup]\n[x\npath=X", L"path", L"X"},
        {"a header ends at its last ]", "[T42setup]x]\npath=X", L"path", L""},
        {"text after the header's ]", "[T42setup] x\npath=X", L"path", L"X"},
        {"a line without = before the key", "[T42setup]\npath\npath=X", L"path", L""},
        {"NUL in a value", "[T42setup]\npath=a\0b"s, L"path", L"a"},
        {"NUL in a quoted value", "[T42setup]\npath=\"a\0b\""s, L"path", L"\"a"},
        {"NUL in a key name", "[T42setup]\npath\0x=X"s, L"path", L"X"},
        {"NUL in a section name", "[T42setup\0x]\npath=X"s, L"path", L"X"},
        {"^Z at the end", "[T42setup]\npath=a\x1a", L"path", L"a"},
        {"UTF-16 big-endian with its byte-order mark", Utf16(L"[T42setup]\r\npath=a\r\n", true), L"path", L"a"},
        {"UTF-8 with its byte-order mark", "\xEF\xBB\xBF[T42setup]\r\npath=C:\\\xC5\x81\xC3\xB3\r\n", L"path",
         L"C:\\\u0141\u00F3"},
        {"a quoted value of 2047 characters", "[T42setup]\r\npath=\"" + std::string(2047, 'a') + "\"\r\n", L"path",
         std::wstring(2046, L'a')},
        {"a quoted value of 2046 characters", "[T42setup]\r\npath=\"" + std::string(2046, 'a') + "\"\r\n", L"path",
         std::wstring(2046, L'a')},
        {"a quoted value of 2048 characters", "[T42setup]\r\npath=\"" + std::string(2048, 'a') + "\"\r\n", L"path",
         std::wstring(2047, L'a')},
        {"a file over 64 MiB", "[T42setup]\r\npath=big\r\n" + filler, L"path", L"big"},
        {"a no-break space after the value", "[T42setup]\r\npath=a\xA0\r\n", L"path", L"a\xA0"},
        {"control characters after the value", "[T42setup]\r\npath=a\x1c\x1f\r\n", L"path", L"a\x1c\x1f"},
        {"Unicode spaces after the value", "\xEF\xBB\xBF[T42setup]\r\npath=a\xE3\x80\x80\xE2\x80\x80\xC2\x85\r\n",
         L"path", L"a\u3000\u2000\u0085"},
        {"UTF-8 without its mark", "[T42setup]\r\npath=C:\\\xC5\xBB\xC3\xB3\xC5\x82w\r\n", L"path",
         L"C:\\\u017B\u00F3\u0142w", false},
        {"... cut short: the system code page", "[T42setup]\r\npath=C:\\\xC5\xBB\xC5\r\n", L"path",
         driver::Widen("C:\\\xC5\xBB\xC5")},
        {"... with a surrogate: the system code page", "[T42setup]\r\npath=C:\\\xED\xA0\x80\r\n", L"path",
         driver::Widen("C:\\\xED\xA0\x80")},
        {"... in too many bytes: the system code page", "[T42setup]\r\npath=C:\\\xC0\xAF\r\n", L"path",
         driver::Widen("C:\\\xC0\xAF")},
    };
    driver::TempDir dir("config-rules");
    // Both folders are made once and serve all rows; each row writes its content over the t42.ini
    // of the row before.
    const std::wstring shortFolder = widepaths::MakeFolders(driver::Widen(dir.Path()), L"\\s");
    const std::wstring longFolder = widepaths::MakeFolders(driver::Widen(dir.Path()), widepaths::LongRelativeFolder());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const std::wstring& folder : {shortFolder, longFolder}) {
            std::wstring ini = folder + L"\\t42.ini";
            widepaths::WriteWide(ini, c.content);
            EXPECT_EQ(ReadProfileString(ini, L"T42setup", c.key, 2047), c.expected)
                << (ini.size() < MAX_PATH ? "short" : "long");
            // The system's reader is asked only where it can answer: the path with its terminator
            // must fit in MAX_PATH, so 259 characters are the most.
            if (ini.size() >= MAX_PATH || !c.asTheSystem) continue;
            // The system's size includes the terminating NUL, so 2048 here equals the 2047
            // characters allowed above. The rows at the limit depend on this match.
            std::vector<wchar_t> value(2048);
            // The empty default makes a missing key read as an empty string, as the program's own
            // reader gives it.
            DWORD length = GetPrivateProfileStringW(L"T42setup", c.key, L"", value.data(), 2048, ini.c_str());
            EXPECT_EQ(std::wstring(value.data(), length), c.expected) << "the system's reading";
        }
    }
    widepaths::DeleteTree(driver::Widen(dir.Path()) + L"\\s");
    std::wstring top = widepaths::LongRelativeFolder();
    widepaths::DeleteTree(driver::Widen(dir.Path()) + top.substr(0, top.find(L'\\', 1)));
}

// t42.ini as editors save it: UTF-16 of either byte order and UTF-8 with their marks, UTF-8
// without one (Notepad since Windows 10 1903), and the system code page, read the same in every
// locale. Bytes of code page 1250 are Polish letters on a Polish system only.
TEST(ReadProfileString, ReadsTheEncodingsEditorsSave) {
    const std::wstring folder = L"C:\\Programy\\\u017B\u00F3\u0142w";  // "Żółw"
    const std::wstring text = L"[T42setup]\r\npath=" + folder + L"\r\n";
    // AF, F3 and B3 are the three Polish letters in code page 1250. They are not valid UTF-8, as
    // AF cannot begin a character, so this row cannot be taken for UTF-8 without its mark.
    const std::string cp1250 = "[T42setup]\r\npath=C:\\Programy\\\xAF\xF3\xB3w\r\n";
    const std::pair<const char*, std::string> cases[] = {
        {"UTF-16 little-endian", Utf16(text, false)},
        {"UTF-16 big-endian", Utf16(text, true)},
        {"UTF-8 with its mark", "\xEF\xBB\xBF" + driver::Narrow(text, CP_UTF8)},
        {"UTF-8 without its mark", driver::Narrow(text, CP_UTF8)},
        {"code page 1250", cp1250},
    };
    driver::TempDir dir("config-encodings");
    const std::wstring ini = driver::Widen(dir / "t42.ini");
    for (const auto& [what, content] : cases) {
        SCOPED_TRACE(what);
        widepaths::WriteWide(ini, content);
        const bool systemCodePage = content == cp1250;
        // The last row's expected text depends on the machine: under code page 1252, for example,
        // the same bytes read as other characters than the Polish ones. The other rows must give
        // the folder itself everywhere.
        std::wstring expected = systemCodePage ? driver::Widen("C:\\Programy\\\xAF\xF3\xB3w") : folder;
        // On a Polish system the expected text is checked as well; otherwise this row would only
        // compare two conversions of the same bytes.
        if (systemCodePage && driver::PolishLocale()) EXPECT_EQ(expected, folder);
        EXPECT_EQ(ReadProfileString(ini, L"T42setup", L"path", 2047), expected);
    }
}

// Windows takes no path of MAX_PATH characters or more in the private-profile functions, and a
// volume may keep no short names: t42.ini beside a setup that deep is still read.
TEST(ReadProfileString, ReadsALongPathAsWindowsLimitsPaths) {
    driver::TempDir dir("config-limits");
    const std::wstring relative = widepaths::LongRelativeFolder();
    const std::wstring ini = widepaths::MakeFolders(driver::Widen(dir.Path()), relative) + L"\\t42.ini";
    widepaths::WriteWide(ini, "[T42setup]\r\npath=D:\\Apps\\T42\r\nregfile=keys.reg\r\n");
    {
        // Lives only in this block: the folder and the file are made before it, and the tree is
        // deleted after it, since both need the long path.
        WindowsPathLimits limits;
        // The file was written just above, so failing to find it shows that the limits hold.
        // Without this check the reads below could pass on a system that takes long paths anyway.
        ASSERT_EQ(GetFileAttributesW(ini.c_str()), INVALID_FILE_ATTRIBUTES) << "the limits are in effect";
        EXPECT_EQ(ReadProfileString(ini, L"T42setup", L"path", 2047), L"D:\\Apps\\T42");
        EXPECT_EQ(ReadProfileString(ini, L"T42setup", L"regfile", 2047), L"keys.reg");
        EXPECT_EQ(ReadProfileString(ini, L"T42setup", L"path", 4), L"D:\\A");
    }
    widepaths::DeleteTree(driver::Widen(dir.Path()) + relative.substr(0, relative.find(L'\\', 1)));
}

// The folder exists but no file is written in it. The result is the same empty string that a
// missing key gives, so a caller cannot tell the two apart.
TEST(ReadProfileString, MissingFileGivesEmpty) {
    driver::TempDir dir("config");
    EXPECT_EQ(ReadProfileString(driver::Widen(dir / "t42.ini"), L"T42setup", L"path", 2047), L"");
}

// The setup's own folder gives t42.ini and the registry file; without it (its path could not be
// read) nothing is read: not a t42.ini in the current folder, nor one in the Windows folder, where
// the private-profile functions look for a file named without a folder.
TEST(ReadSetupConfig, ReadsBesideTheSetupAndNothingWithoutItsFolder) {
    driver::TempDir dir("setup-config");
    const std::string ini = "[T42setup]\r\npath=D:\\Apps\\T42\r\nregfile=keys.reg\r\n";
    driver::WriteFile(dir / "t42.ini", ini);
    char windows[MAX_PATH];
    ASSERT_GT(GetWindowsDirectoryA(windows, MAX_PATH), 0u);
    const std::string windowsIni = std::string(windows) + "\\t42.ini";
    // Stops before anything is written if the Windows folder already has a t42.ini, because the
    // test would overwrite that file and delete it at the end.
    ASSERT_FALSE(driver::FileExists(windowsIni)) << "left by another run";
    driver::WriteFile(windowsIni, ini);
    // The current folder belongs to the whole process, so it is kept here and put back at the end.
    // Windows also does not remove a folder while it is a process's current one, and dir is to be
    // removed when the test ends.
    wchar_t previous[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, previous);
    ASSERT_TRUE(SetCurrentDirectoryA(dir.Path().c_str()));
    // Ends in a backslash, because the expected registry file is this folder with the file's name
    // put straight after it.
    const std::wstring folder = driver::Widen(dir.Path()) + L"\\";
    struct Case {
        const char* what;
        std::wstring folder, path, regFile;
    };
    // Both decoy files hold the same two keys, so in the second row a reader that fell back on
    // either would give a path. The registry file must be empty there too, not a bare keys.reg.
    const Case cases[] = {
        {"the setup's folder", folder, L"D:\\Apps\\T42", folder + L"keys.reg"},
        {"no folder, t42.ini in the current one", L"", L"", L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TSetupConfig config = ReadSetupConfig(c.folder);
        EXPECT_EQ(config.path, c.path);
        // The registry file comes back joined to the setup's folder, while path is compared just
        // as the file has it.
        EXPECT_EQ(config.regFile, c.regFile);
    }
    SetCurrentDirectoryW(previous);
    DeleteFileA(windowsIni.c_str());
}

}  // namespace
