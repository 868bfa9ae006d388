#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "Driver.h"
#include "ExtractSupport.h"
#include "tools/Extract.h"
#include "tools/LanguageVariant.h"
#include "ui/Gauge.h"

namespace {

using extract_test::FileHolder;
using extract_test::FilesUnder;
using Files = std::vector<std::string>;

const int kPolish = 0;
const int kEnglish = 1;

// What the shipped payload leaves in each variant, spelled as the directory entries must be.
const Files kPolishFiles = {
    "CID.ENG",
    "CID.POL",
    "Kp2v2_3.wzr",
    "KP2v4.wzr",
    "Kp3v2.wzr",
    "Kp3v3.wzr",
    "Kp3v4.wzr",
    "kp3v5.wzr",
    "kp3v6.wzr",
    "kp1v1.wzr",
    "kp4.dfc",
    "kp5.dfc",
    "kp6.dfc",
    "kp7.dfc",
    "KR8.WZR",
    "Tekon42.cnt",
    "TEKON42.HLP",
    "tekon42.exe",
    "dane\\KP2 - kody monitorowania.prd",
    "dane\\KP3 - kody monitorowania.prd",
};
const Files kEnglishFiles = {
    "CID.ENG",
    "CID.POL",
    "Kp2v2_3.wzr",
    "kp2v4.wzr",
    "Kp3v2.wzr",
    "Kp3v3.wzr",
    "kp3v4.wzr",
    "kp3v5.wzr",
    "kp3v6.wzr",
    "kp1v1.wzr",
    "kp4.dfc",
    "kp5.dfc",
    "kp6.dfc",
    "kp7.dfc",
    "KR8.wzr",
    "Tekon42e.cnt",
    "Tekon42e.hlp",
    "tekon42.dll",
    "tekon42.exe",
    "dane\\KP2 - kody monitorowania.prd",
    "dane\\KP3 - kody monitorowania.prd",
};

// The extracted payload of both languages, before any rule.
const Files kExtractedFiles = {
    "CID.ENG",
    "CID.POL",
    "Kp2v2_3.wzr",
    "KP2v4.wzr",
    "kp2v4.wze",
    "Kp3v2.wzr",
    "Kp3v3.wzr",
    "Kp3v4.wze",
    "Kp3v4.wzr",
    "kp3v5.wze",
    "kp3v5.wzr",
    "kp3v6.wze",
    "kp3v6.wzr",
    "kp1v1.wze",
    "kp1v1.wzr",
    "kp4.dfc",
    "kp5.dfc",
    "kp6.dfc",
    "kp7.dfc",
    "KR8.WZR",
    "KR8.wze",
    "Tekon42.cnt",
    "Tekon42e.cnt",
    "Tekon42e.hlp",
    "TEKON42.HLP",
    "tekon42.e",
    "tekon42.exe",
    "dane\\KP2 - kody monitorowania.prd",
    "dane\\KP3 - kody monitorowania.prd",
};

Files Sorted(Files files) {
    std::sort(files.begin(), files.end());
    return files;
}

// The installation's folder and the locale value named after it, removed at the end: the value
// exactly as this test may have written it, nothing else under the shared key.
class Installation {
public:
    explicit Installation(bool trailingBackslash = false)
        : target_(dir_.Path() + (trailingBackslash ? "\\" : "")), valueName_(dir_.Path() + "\\tekon42.exe") {}
    Installation(const Installation&) = delete;
    Installation& operator=(const Installation&) = delete;
    ~Installation() {
        HKEY key;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, kLocalesKey, 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
            RegDeleteValueA(key, valueName_.c_str());
            RegCloseKey(key);
        }
    }
    const std::string& Target() const { return target_; }
    std::string Path(const std::string& file) const { return dir_ / file; }
    const std::string& ValueName() const { return valueName_; }

    // The shipped payload extracted here; the InstallResult that the installation then holds.
    int Extract() {
        TGauge gauge;
        return ExtractAllFiles(setup_.Get(), target_, gauge) ? kInstallSucceeded : kInstallExtractionFailed;
    }
    // The locale value's data, or nullopt when there is none.
    std::optional<std::string> LocaleValue() const { return ValueNamed(valueName_); }
    // The data of the value of that name below the locale key, or nullopt when there is none.
    static std::optional<std::string> ValueNamed(const std::string& name) {
        char data[64];
        DWORD size = sizeof(data);
        if (RegGetValueA(HKEY_CURRENT_USER, kLocalesKey, name.c_str(), RRF_RT_REG_SZ, nullptr, data, &size) !=
            ERROR_SUCCESS) {
            return std::nullopt;
        }
        return std::string(data);
    }

private:
    extract_test::SetupModule setup_;
    driver::TempDir dir_{"variant"};
    std::string target_;
    std::string valueName_;
};

struct VariantCase {
    const char* name;
    bool trailingBackslash;
    // Brings the folder to where the variant rules find it; gives the InstallResult that
    // extraction left. It may keep something alive (a file held open) until the rules have run.
    std::function<int(Installation&, std::shared_ptr<void>& keep)> prepare;
    int language;
    int expected;
    std::optional<Files> files;         // the whole folder afterwards, when the row says
    std::optional<std::string> locale;  // the locale value afterwards; nullopt: none
};

int ExtractOnly(Installation& install, std::shared_ptr<void>&) { return install.Extract(); }

int EmptyFolderAfterFailedExtraction(Installation&, std::shared_ptr<void>&) { return kInstallExtractionFailed; }

// Another program holds "Kp3v4.wze", the third file: extraction stops before it, and what it had
// written goes again.
int ExtractionStoppedAtTheThirdFile(Installation& install, std::shared_ptr<void>&) {
    FileHolder holder(install.Path("Kp3v4.wze"));
    int result = install.Extract();
    EXPECT_EQ(result, kInstallExtractionFailed);
    EXPECT_EQ(FilesUnder(install.Target()), (Files{"Kp3v4.wze"}));
    holder.Release();
    DeleteFileA(install.Path("Kp3v4.wze").c_str());  // the holder made it; extraction did not
    return result;
}

int EnglishInstalledBefore(Installation& install, std::shared_ptr<void>&) {
    install.Extract();
    EXPECT_EQ(ApplyLanguageVariant(kEnglish, install.Target(), kInstallSucceeded), kInstallSucceeded);
    EXPECT_TRUE(driver::FileExists(install.Path("tekon42.dll")));
    return install.Extract();
}

int WzrHeldOpen(Installation& install, std::shared_ptr<void>& keep) {
    int result = install.Extract();
    keep = std::make_shared<FileHolder>(install.Path("KR8.WZR"));
    return result;
}

// A scanner opens a freshly written template with delete sharing: deleting it then only marks
// it, and its name stays taken until the scanner lets go.
int WzrHeldByAScanner(Installation& install, std::shared_ptr<void>& keep) {
    int result = install.Extract();
    keep = std::make_shared<FileHolder>(install.Path("KP2v4.wzr"), FileHolder::kScanner);
    return result;
}

int WzrReadOnly(Installation& install, std::shared_ptr<void>&) {
    int result = install.Extract();
    SetFileAttributesA(install.Path("kp3v6.wzr").c_str(), FILE_ATTRIBUTE_READONLY);
    return result;
}

Files With(Files files, const Files& more) {
    files.insert(files.end(), more.begin(), more.end());
    return files;
}

Files Without(Files files, const Files& less) {
    for (const std::string& name : less) files.erase(std::remove(files.begin(), files.end(), name), files.end());
    return files;
}

const VariantCase kVariantCases[] = {
    {"PolishKeepsSuccess", false, ExtractOnly, kPolish, kInstallSucceeded, kPolishFiles, std::nullopt},
    {"PolishKeepsFailedExtraction", false, EmptyFolderAfterFailedExtraction, kPolish, kInstallExtractionFailed, Files{},
     std::nullopt},
    // The English module is deleted; the value stays and names a file that is gone, so the
    // application falls back to its own resources. Each file extracted over the English folder
    // is a new file under the manifest's spelling.
    {"PolishAfterEnglish", false, EnglishInstalledBefore, kPolish, kInstallSucceeded, kPolishFiles, "DLL"},
    {"English", false, ExtractOnly, kEnglish, kInstallSucceeded, kEnglishFiles, "DLL"},
    {"EnglishIntoFolderWithTrailingBackslash", true, ExtractOnly, kEnglish, kInstallSucceeded, kEnglishFiles, "DLL"},
    {"EnglishOverEnglish", false, EnglishInstalledBefore, kEnglish, kInstallSucceeded, kEnglishFiles, "DLL"},
    // Nothing to rename: the rules fail, and leave no locale value.
    {"EnglishAfterFailedExtraction", false, ExtractionStoppedAtTheThirdFile, kEnglish, kInstallRenameFailed, Files{},
     std::nullopt},
    // The delete that cannot free its name fails the rules, and every rule before it is undone:
    // the folder holds the extraction as it stood.
    {"EnglishWithWzrHeldOpen", false, WzrHeldOpen, kEnglish, kInstallRenameFailed, kExtractedFiles, std::nullopt},
    // The deleted template's name is free at once; once the scanner lets go, nothing is left of it.
    {"EnglishWithWzrHeldByAScanner", false, WzrHeldByAScanner, kEnglish, kInstallSucceeded, kEnglishFiles, "DLL"},
    // Windows refuses to delete a read-only file: the rules fail and put back what they did.
    {"EnglishWithWzrReadOnly", false, WzrReadOnly, kEnglish, kInstallRenameFailed, kExtractedFiles, std::nullopt},
};

void PrintTo(const VariantCase& c, std::ostream* out) { *out << c.name; }

class LanguageVariant : public ::testing::TestWithParam<VariantCase> {};

TEST_P(LanguageVariant, ResultFilesAndLocaleValue) {
    const VariantCase& c = GetParam();
    Installation install(c.trailingBackslash);
    std::shared_ptr<void> keep;
    int extracted = c.prepare(install, keep);

    EXPECT_EQ(ApplyLanguageVariant(c.language, install.Target(), extracted), c.expected);
    keep.reset();

    if (c.files) {
        EXPECT_EQ(FilesUnder(install.Target()), Sorted(*c.files));
    }
    EXPECT_EQ(install.LocaleValue(), c.locale) << install.ValueName();
    SetFileAttributesA(install.Path("kp3v6.wzr").c_str(), FILE_ATTRIBUTE_NORMAL);  // so the folder can go
}

INSTANTIATE_TEST_SUITE_P(Table, LanguageVariant, ::testing::ValuesIn(kVariantCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The English files take the Polish names with their content: the module the value points at
// is the English module, and each template is the English one.
TEST(LanguageVariantEnglish, RenamedFilesKeepTheEnglishContent) {
    Installation install;
    ASSERT_EQ(install.Extract(), kInstallSucceeded);
    std::string module = driver::ReadFile(install.Path("tekon42.e"));
    std::string kr8 = driver::ReadFile(install.Path("KR8.wze"));
    ASSERT_EQ(ApplyLanguageVariant(kEnglish, install.Target(), kInstallSucceeded), kInstallSucceeded);
    EXPECT_TRUE(driver::ReadFile(install.Path("tekon42.dll")) == module);
    EXPECT_TRUE(driver::ReadFile(install.Path("KR8.wzr")) == kr8);
}

// The value is named as the installed program's own path is: one separator before its name, also
// for a folder given with one at its end (a drive root is).
TEST(LanguageVariantEnglish, ValueNameHasOneSeparatorBeforeTheProgram) {
    Installation install(true);
    ASSERT_EQ(install.Extract(), kInstallSucceeded);
    ASSERT_EQ(ApplyLanguageVariant(kEnglish, install.Target(), kInstallSucceeded), kInstallSucceeded);
    EXPECT_EQ(install.LocaleValue(), "DLL") << install.ValueName();
    EXPECT_FALSE(install.ValueNamed(install.Target() + "\\tekon42.exe").has_value()) << "no doubled separator";
}

// A key below a volatile key can only be volatile: the system refuses to create the locale key
// there, so the value cannot be written. That fails the rules after every rename, and the folder
// is put back as the extraction left it.
TEST(LanguageVariantEnglish, FailedLocaleWriteFailsAndPutsTheRenamesBack) {
    std::string parent = "Software\\T42Tests\\volatile-" + std::to_string(GetCurrentProcessId());
    HKEY key;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, parent.c_str(), 0, nullptr, REG_OPTION_VOLATILE, KEY_ALL_ACCESS,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(key);
    Installation install;
    ASSERT_EQ(install.Extract(), kInstallSucceeded);
    const std::string module = driver::ReadFile(install.Path("tekon42.e"));

    for (int given : {kInstallSucceeded, kInstallExtractionFailed}) {
        EXPECT_EQ(ApplyLanguageVariant(kEnglish, install.Target(), given, parent + "\\Borland\\Locales"),
                  kInstallLocaleFailed);
        EXPECT_EQ(FilesUnder(install.Target()), Sorted(kExtractedFiles));
        EXPECT_TRUE(driver::ReadFile(install.Path("tekon42.e")) == module);
    }
    EXPECT_NE(RegOpenKeyExA(HKEY_CURRENT_USER, (parent + "\\Borland").c_str(), 0, KEY_READ, &key), ERROR_SUCCESS);
    RegDeleteTreeA(HKEY_CURRENT_USER, parent.c_str());
    RegDeleteKeyA(HKEY_CURRENT_USER, parent.c_str());
}

}  // namespace
