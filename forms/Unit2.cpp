#include "forms/Unit2.h"

#include "forms/ControlIds.h"
#include "tools/Manifest.h"
#include "tools/System.h"
#include "ui/Application.h"

std::string SetupVersion = "_________";
TForm2* Form2 = nullptr;

namespace {

const char kConfigFile[] = "t42.ini";
const char kConfigSection[] = "T42setup";
const DWORD kConfigValueSize = 2048;  // at most 2047 characters of a value are read

std::string ModulePath() {
    char path[MAX_PATH];
    DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    return std::string(path, length);
}

std::string ReadConfig(const std::string& file, const char* key) {
    char value[kConfigValueSize];
    DWORD length = GetPrivateProfileStringA(kConfigSection, key, "", value, kConfigValueSize, file.c_str());
    return std::string(value, length);
}

}  // namespace

TForm2::TForm2() {
    Build();
    Application.Guard([this] { FormCreate(); });
}

void TForm2::Build() {
    CreateForm(L"TForm2", 492, 273, TBorderStyle::Single, nullptr, LoadIconW(GetModuleHandleW(nullptr), L"MAINICON"));
    SetText(L"Tekon42 setup");
    Edit1.Create(*this, IDC_EDIT1, {5, 16, 192, 21}, false);
}

void TForm2::FormCreate() {
    std::string exe = ModulePath();
    std::string folder = exe.substr(0, exe.find_last_of("\\:") + 1);

    std::string config = folder + kConfigFile;
    Edit1.SetTextA(ReadConfig(config, "path"));
    RegFile = ReadConfig(config, "regfile");
    if (!RegFile.empty()) {
        // Always relative to the setup program's folder, even when it looks absolute.
        RegFile = folder + RegFile;
    }
    if (Edit1.TextA().empty()) {
        Edit1.SetTextA(GetProgramFilesDir() + "\\Vemar\\Tekon42");
    }
    SetTextA(FileNameWithoutExt(exe));

    TStringList manifest;
    LoadManifest("file_lst", manifest);
    SetupVersion = manifest.Strings(manifest.Count() - 1);
}
