// The choice of the target folder.
#include <windows.h>

#include <string>
#include <vector>

#include "forms/Unit2.h"
#include "tools/System.h"
#include "ui/FolderDialog.h"

namespace {

// The folder dialog moves the process's working directory as the user moves; this puts it back
// on every way out, also when creating the chosen folder throws. Kept wide: the folder the setup
// was started in may have a name that the system code page cannot hold.
class SavedWorkingDirectory {
public:
    SavedWorkingDirectory() {
        DWORD size = GetCurrentDirectoryW(0, nullptr);
        std::vector<wchar_t> buffer(size + 1);
        DWORD length = GetCurrentDirectoryW(size + 1, buffer.data());
        if (length > 0 && length <= size) saved_.assign(buffer.data(), length);
    }
    SavedWorkingDirectory(const SavedWorkingDirectory&) = delete;
    SavedWorkingDirectory& operator=(const SavedWorkingDirectory&) = delete;
    ~SavedWorkingDirectory() {
        if (!saved_.empty()) SetCurrentDirectoryW(saved_.c_str());
    }

private:
    std::wstring saved_;
};

// The target folder when it exists; else the root of the system drive; else "c:\".
std::string StartFolder(const std::string& target) {
    if (DirectoryExists(target)) return target;
    std::string root = GetSystemDir().substr(0, 3);
    return root.empty() ? "c:\\" : root;
}

}  // namespace

void TForm2::Button1Click() {
    std::string folder = StartFolder(Edit1.TextA().value_or(""));
    SavedWorkingDirectory saved;
    SetCurrentDirectoryA(folder.c_str());  // where it fails, the dialog opens on the working directory
    auto refuse = [this](HWND dialog, const std::wstring& name) { RefuseFolder(dialog, name, RG1.ItemIndex()); };
    if (SelectDirectory(folder, true, true, true, 0, refuse)) Edit1.SetTextA(folder);
}
