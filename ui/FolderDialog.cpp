#include "ui/FolderDialog.h"

#include <windows.h>

#include <algorithm>
#include <vector>

#include "tools/Error.h"
#include "ui/Application.h"
#include "ui/Control.h"
#include "ui/FolderDialogConfirm.h"
#include "ui/FolderDialogNetwork.h"
#include "ui/FolderDialogTemplate.h"

bool DirectoryExists(const std::string& path) {
    DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

namespace {

// Read wide and converted exactly: "" where the system code page cannot hold the folder's name.
std::string CurrentDirectory() {
    wchar_t buffer[MAX_PATH];
    DWORD length = GetCurrentDirectoryW(MAX_PATH, buffer);
    if (length == 0 || length >= MAX_PATH) return std::string();
    return NarrowExact(std::wstring(buffer, length)).value_or("");
}

// "C:\..." or "\\server\share...": a name that does not depend on any working directory.
template <class String>
bool FullyQualified(const String& path) {
    if (path.size() >= 3 && path[1] == ':' && (path[2] == '\\' || path[2] == '/')) return true;
    return path.size() >= 2 && (path[0] == '\\' || path[0] == '/') && (path[1] == '\\' || path[1] == '/');
}

std::string FullPath(const std::string& path) {
    char buffer[MAX_PATH];
    DWORD length = GetFullPathNameA(path.c_str(), MAX_PATH, buffer, nullptr);
    return length > 0 && length < MAX_PATH ? std::string(buffer, length) : path;
}

std::wstring FullPath(const std::wstring& path) {
    wchar_t buffer[MAX_PATH];
    DWORD length = GetFullPathNameW(path.c_str(), MAX_PATH, buffer, nullptr);
    return length > 0 && length < MAX_PATH ? std::wstring(buffer, length) : path;
}

// The length of the root of a full path: 3 for "C:\", up to the share's backslash for UNC.
size_t RootLength(const std::string& path) {
    if (path.size() >= 2 && path[1] == ':') return path.size() >= 3 ? 3 : 2;
    if (path.rfind("\\\\", 0) == 0) {
        size_t server = path.find('\\', 2);
        if (server == std::string::npos) return path.size();
        size_t share = path.find('\\', server + 1);
        return share == std::string::npos ? path.size() : share + 1;
    }
    return 0;
}

std::vector<std::string> SplitLevels(const std::string& path) {
    size_t root = RootLength(path);
    std::vector<std::string> levels{path.substr(0, root)};
    size_t start = root;
    while (start < path.size()) {
        size_t end = path.find('\\', start);
        if (end == std::string::npos) end = path.size();
        if (end > start) levels.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return levels;
}

template <class String>
String Join(const String& folder, const String& name) {
    return folder.empty() || folder.back() == '\\' ? folder + name : folder + typename String::value_type('\\') + name;
}

// The names in folder whose directory attribute is as asked; hidden and system entries stay out,
// as in a file manager's default view. Read wide, so each shows as it is named, also one that
// the system code page cannot hold (which is refused when opened).
std::vector<std::wstring> ListEntries(const std::string& folder, bool directories) {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(Join(Widen(folder), std::wstring(L"*.*")).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
        std::wstring name = found.cFileName;
        if (name == L"." || name == L"..") continue;
        if (found.dwFileAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) continue;
        if (((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) == directories) names.push_back(name);
    } while (FindNextFileW(search, &found));
    FindClose(search);
    std::sort(names.begin(), names.end(),
              [](const std::wstring& a, const std::wstring& b) { return lstrcmpiW(a.c_str(), b.c_str()) < 0; });
    return names;
}

std::wstring ListText(HWND list, LRESULT index) {
    LRESULT length = SendMessageW(list, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
    if (length < 0) return L"";
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    length = SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
    text.resize(length < 0 ? 0 : static_cast<size_t>(length));
    return text;
}

class FolderDialog {
public:
    FolderDialog(const std::string& start, bool allowCreate, bool prompt, const TFolderRefusal& refuse)
        : start_(start), allowCreate_(allowCreate), prompt_(prompt), refuse_(refuse) {}

    // True on OK; the chosen folder is then in Result().
    bool Run(HWND owner);
    const std::string& Result() const { return result_; }

private:
    static INT_PTR CALLBACK Proc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR Message(UINT message, WPARAM wParam, LPARAM lParam);
    void Command(int id, int code);

    void Init();
    bool Enter(const std::string& folder);
    void ShowFolder();
    void FillDrives();
    void OpenFolderItem();
    void ChangeDrive();
    void Network();
    void Accept();
    void Refuse(const std::wstring& folder);

    void DrawFolderItem(const DRAWITEMSTRUCT& item) const;
    HWND Item(int id) const { return GetDlgItem(dialog_, id); }

    std::string start_;
    bool allowCreate_;
    bool prompt_;
    TFolderRefusal refuse_;
    HWND dialog_ = nullptr;
    std::string current_;
    std::string result_;
    TNetworkDialog network_;
};

// Three button places on the bottom row; with no help button OK and Cancel take the right two.
const short kButtonY = 178, kButtonWidth = 50, kButtonHeight = 14;
const short kButtonX[] = {101, 157, 213};

bool FolderDialog::Run(HWND owner) {
    TDialogTemplate form(L"Wybierz folder", 270, 198);
    DWORD nameVisible = allowCreate_ ? WS_VISIBLE : 0;
    form.Add(TDialogTemplate::Static, IDC_FD_NAME_LABEL, L"&Nazwa folderu:", nameVisible, 7, 6, 256, 8);
    form.Add(TDialogTemplate::Edit, IDC_FD_NAME, L"", nameVisible | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 7, 16, 256,
             12);
    form.Add(TDialogTemplate::Static, IDC_FD_FOLDERS_LABEL, L"&Foldery:", WS_VISIBLE, 7, 34, 125, 8);
    form.Add(TDialogTemplate::ListBox, IDC_FD_FOLDERS, L"",
             WS_VISIBLE | WS_TABSTOP | WS_BORDER | WS_VSCROLL | LBS_NOTIFY | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS |
                 LBS_NOINTEGRALHEIGHT,
             7, 44, 125, 106);
    form.Add(TDialogTemplate::Static, IDC_FD_FILES_LABEL, L"&Pliki: (*.*)", WS_VISIBLE | WS_DISABLED, 138, 34, 125, 8);
    form.Add(TDialogTemplate::ListBox, IDC_FD_FILES, L"",
             WS_VISIBLE | WS_DISABLED | WS_BORDER | WS_VSCROLL | LBS_NOINTEGRALHEIGHT | LBS_NOSEL, 138, 44, 125, 106);
    form.Add(TDialogTemplate::Static, IDC_FD_DRIVES_LABEL, L"Dyski:", WS_VISIBLE, 7, 154, 125, 8);
    form.Add(TDialogTemplate::ComboBox, IDC_FD_DRIVES, L"", WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, 7,
             164, 125, 100);
    form.Add(TDialogTemplate::Button, IDC_FD_NETWORK, L"Sieć...",
             (network_.Offered() ? WS_VISIBLE : 0) | WS_TABSTOP | BS_PUSHBUTTON, 138, 163, kButtonWidth, kButtonHeight);
    form.Add(TDialogTemplate::Button, IDOK, L"OK", WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, kButtonX[1], kButtonY,
             kButtonWidth, kButtonHeight);
    form.Add(TDialogTemplate::Button, IDCANCEL, L"Anuluj", WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, kButtonX[2],
             kButtonY, kButtonWidth, kButtonHeight);
    return form.Run(owner, &FolderDialog::Proc, reinterpret_cast<LPARAM>(this)) == IDOK;
}

// The one entry of the dialog's messages into our code: errors stop here, as everywhere in
// the UI layer.
INT_PTR CALLBACK FolderDialog::Proc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    INT_PTR result = FALSE;
    Application.Guard([&] {
        if (message == WM_INITDIALOG) {
            SetWindowLongPtrW(dialog, DWLP_USER, lParam);
            reinterpret_cast<FolderDialog*>(lParam)->dialog_ = dialog;
        }
        if (message == WM_MEASUREITEM) {
            // Sent while the controls are created, before WM_INITDIALOG.
            RECT line{0, 0, 0, 10};
            MapDialogRect(dialog, &line);
            reinterpret_cast<MEASUREITEMSTRUCT*>(lParam)->itemHeight = static_cast<UINT>(line.bottom);
            result = TRUE;
            return;
        }
        auto* self = reinterpret_cast<FolderDialog*>(GetWindowLongPtrW(dialog, DWLP_USER));
        if (self) result = self->Message(message, wParam, lParam);
    });
    return result;
}

INT_PTR FolderDialog::Message(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG:
            Init();
            return FALSE;  // Init placed the focus
        case WM_COMMAND:
            Command(LOWORD(wParam), HIWORD(wParam));
            return TRUE;
        case WM_DRAWITEM:
            if (wParam == IDC_FD_FOLDERS) {
                DrawFolderItem(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
                return TRUE;
            }
            break;
    }
    return FALSE;
}

void FolderDialog::Command(int id, int code) {
    switch (id) {
        case IDOK:
            // Enter in the folder list opens the highlighted folder, as a double click does; a
            // click on OK (or Space on it) has moved the focus to the button.
            if (code == BN_CLICKED && GetFocus() == Item(IDC_FD_FOLDERS)) {
                OpenFolderItem();
            } else if (code == BN_CLICKED) {
                Accept();
            }
            break;
        case IDCANCEL:  // also Esc and the close box
            EndDialog(dialog_, IDCANCEL);
            break;
        case IDC_FD_FOLDERS:
            if (code == LBN_DBLCLK) OpenFolderItem();
            break;
        case IDC_FD_DRIVES:
            if (code == CBN_SELCHANGE) ChangeDrive();
            break;
        case IDC_FD_NETWORK:
            if (code == BN_CLICKED) Network();
            break;
    }
}

void FolderDialog::Init() {
    // Where the start folder cannot be entered, the dialog opens on the working directory.
    if (!Enter(start_) && !Enter(CurrentDirectory())) ShowFolder();
    FillDrives();
    HWND first = allowCreate_ ? Item(IDC_FD_NAME) : Item(IDC_FD_FOLDERS);
    SetFocus(first);
    if (allowCreate_) SendMessageW(first, EM_SETSEL, 0, -1);
}

// Makes folder the working directory and shows it; false, with nothing changed, when it cannot
// be entered.
bool FolderDialog::Enter(const std::string& folder) {
    if (folder.empty() || !SetCurrentDirectoryA(folder.c_str())) return false;
    current_ = CurrentDirectory();
    ShowFolder();
    return true;
}

void FolderDialog::ShowFolder() {
    HWND folders = Item(IDC_FD_FOLDERS);
    SendMessageW(folders, WM_SETREDRAW, FALSE, 0);
    SendMessageW(folders, LB_RESETCONTENT, 0, 0);
    std::vector<std::string> levels = SplitLevels(current_);
    // Item data: the indent level. The path's levels come first, then the current folder's
    // sub-folders one level deeper.
    auto add = [folders](const std::wstring& name, size_t level) {
        LRESULT index = SendMessageW(folders, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
        if (index >= 0) SendMessageW(folders, LB_SETITEMDATA, static_cast<WPARAM>(index), static_cast<LPARAM>(level));
    };
    for (size_t level = 0; level < levels.size(); ++level) add(Widen(levels[level]), level);
    for (const std::wstring& name : ListEntries(current_, true)) add(name, levels.size());
    SendMessageW(folders, LB_SETCURSEL, levels.size() - 1, 0);
    SendMessageW(folders, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(folders, nullptr, TRUE);

    HWND files = Item(IDC_FD_FILES);
    SendMessageW(files, LB_RESETCONTENT, 0, 0);
    for (const std::wstring& name : ListEntries(current_, false)) {
        SendMessageW(files, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
    }

    HWND name = Item(IDC_FD_NAME);
    SetWindowTextW(name, Widen(current_).c_str());
    SendMessageW(name, EM_SETSEL, 0, -1);
}

void FolderDialog::FillDrives() {
    HWND drives = Item(IDC_FD_DRIVES);
    SendMessageW(drives, CB_RESETCONTENT, 0, 0);
    char buffer[4 * 26 + 1] = {};
    DWORD length = GetLogicalDriveStringsA(sizeof(buffer) - 1, buffer);
    if (length == 0 || length >= sizeof(buffer)) return;
    char currentDrive = current_.size() >= 2 && current_[1] == ':' ? static_cast<char>(current_[0] & ~0x20) : 0;
    for (const char* root = buffer; *root; root += lstrlenA(root) + 1) {
        char letter = static_cast<char>(root[0] & ~0x20);
        std::string text = std::string(1, static_cast<char>(letter | 0x20)) + ":";
        LRESULT index = SendMessageA(drives, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
        if (index < 0) continue;
        SendMessageW(drives, CB_SETITEMDATA, static_cast<WPARAM>(index), static_cast<LPARAM>(letter));
        if (letter == currentDrive) SendMessageW(drives, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    }
}

void FolderDialog::OpenFolderItem() {
    HWND folders = Item(IDC_FD_FOLDERS);
    LRESULT index = SendMessageW(folders, LB_GETCURSEL, 0, 0);
    if (index < 0) return;
    std::vector<std::string> levels = SplitLevels(current_);
    std::string target;
    if (static_cast<size_t>(index) < levels.size()) {
        // A level of the path: its ancestors joined.
        target = levels[0];
        for (LRESULT level = 1; level <= index; ++level) target = Join(target, levels[static_cast<size_t>(level)]);
    } else {
        std::wstring name = ListText(folders, index);
        std::optional<std::string> exact = NarrowExact(name);
        if (!exact) {
            Refuse(Join(Widen(current_), name));
            return;
        }
        target = Join(current_, *exact);
    }
    if (!Enter(target)) MessageBeep(MB_ICONWARNING);
}

void FolderDialog::ChangeDrive() {
    HWND drives = Item(IDC_FD_DRIVES);
    LRESULT index = SendMessageW(drives, CB_GETCURSEL, 0, 0);
    if (index < 0) return;
    char letter = static_cast<char>(SendMessageW(drives, CB_GETITEMDATA, static_cast<WPARAM>(index), 0));
    std::string drive = std::string(1, letter) + ":";
    // The drive's own working directory where it has one, else its root.
    if (Enter(FullPath(drive)) || Enter(drive + "\\")) return;
    MessageBeep(MB_ICONWARNING);
    FillDrives();  // back to the drive that is still current
}

void FolderDialog::Network() {
    if (network_.Run(dialog_)) FillDrives();
}

void FolderDialog::Accept() {
    std::string name = current_;
    if (allowCreate_) {
        HWND field = Item(IDC_FD_NAME);
        int length = GetWindowTextLengthW(field);
        std::wstring text(static_cast<size_t>(length) + 1, L'\0');
        text.resize(static_cast<size_t>(GetWindowTextW(field, text.data(), length + 1)));
        std::optional<std::string> exact = NarrowExact(text);
        if (!exact) {
            Refuse(FullyQualified(text) ? text : FullPath(text));
            SetFocus(field);
            SendMessageW(field, EM_SETSEL, 0, -1);
            return;
        }
        name = *exact;
        // A relative name means a folder below the one the dialog shows, the working directory.
        if (!name.empty() && !FullyQualified(name)) {
            name = FullPath(name);
            SetWindowTextA(field, name.c_str());
        }
    }
    if (prompt_ && !DirectoryExists(name) && !ConfirmCreateFolder(dialog_)) {
        HWND field = Item(IDC_FD_NAME);
        SetFocus(field);
        SendMessageW(field, EM_SETSEL, 0, -1);
        return;
    }
    result_ = name;
    EndDialog(dialog_, IDOK);
}

void FolderDialog::Refuse(const std::wstring& folder) {
    if (refuse_) {
        refuse_(dialog_, folder);
    } else {
        MessageBeep(MB_ICONWARNING);
    }
}

// An open folder for each level of the path, a closed one for each sub-folder, indented by level.
void FolderDialog::DrawFolderItem(const DRAWITEMSTRUCT& item) const {
    if (item.itemID == static_cast<UINT>(-1)) {
        if (item.itemState & ODS_FOCUS) DrawFocusRect(item.hDC, &item.rcItem);
        return;
    }
    bool selected = (item.itemState & ODS_SELECTED) != 0;
    HDC dc = item.hDC;
    FillRect(dc, &item.rcItem, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));

    RECT unit{0, 0, 4, 8};
    MapDialogRect(dialog_, &unit);  // one character cell: the measure of indent and glyph
    int height = item.rcItem.bottom - item.rcItem.top;
    int indent = static_cast<int>(item.itemData) * unit.right * 2;
    int left = item.rcItem.left + 2 + indent;
    int glyphWidth = unit.right * 3;
    int glyphHeight = height * 2 / 3;
    int top = item.rcItem.top + (height - glyphHeight) / 2;

    size_t levels = SplitLevels(current_).size();
    bool open = item.itemID < levels;
    HBRUSH paper = CreateSolidBrush(open ? RGB(255, 236, 160) : RGB(240, 200, 80));
    HPEN outline = CreatePen(PS_SOLID, 1, RGB(128, 96, 0));
    HGDIOBJ oldBrush = SelectObject(dc, paper);
    HGDIOBJ oldPen = SelectObject(dc, outline);
    Rectangle(dc, left, top + 2, left + glyphWidth / 2, top + 4);        // the tab
    Rectangle(dc, left, top + 3, left + glyphWidth, top + glyphHeight);  // the folder
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(paper);
    DeleteObject(outline);

    std::wstring text = ListText(item.hwndItem, item.itemID);
    RECT textRect = item.rcItem;
    textRect.left = left + glyphWidth + unit.right;
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    DrawTextW(dc, text.c_str(), -1, &textRect, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
    if (item.itemState & ODS_FOCUS) DrawFocusRect(dc, &item.rcItem);
}

HWND OwnerWindow() {
    if (HWND active = GetActiveWindow()) return active;
    struct Search {
        static BOOL CALLBACK Visible(HWND window, LPARAM found) {
            if (!IsWindowVisible(window) || !IsWindowEnabled(window)) return TRUE;
            *reinterpret_cast<HWND*>(found) = window;
            return FALSE;
        }
    };
    HWND found = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), &Search::Visible, reinterpret_cast<LPARAM>(&found));
    return found;
}

}  // namespace

bool ForceDirectories(const std::string& path) {
    if (path.empty()) throw SetupError("Unable to create directory");
    std::string folder = path;
    while (folder.size() > RootLength(folder) && folder.size() > 1 && (folder.back() == '\\' || folder.back() == '/')) {
        folder.pop_back();
    }
    if (DirectoryExists(folder)) return true;
    size_t slash = folder.find_last_of("\\/");
    if (slash != std::string::npos && slash > 0) {
        std::string parent = folder.substr(0, slash < RootLength(folder) ? slash + 1 : slash);
        if (parent.size() < folder.size() && !DirectoryExists(parent) && !ForceDirectories(parent)) return false;
    }
    return CreateDirectoryA(folder.c_str(), nullptr) || DirectoryExists(folder);
}

bool SelectDirectory(std::string& directory, bool allowCreate, bool performCreate, bool prompt, int /*helpContext*/,
                     const TFolderRefusal& refuse) {
    FolderDialog dialog(directory, allowCreate, prompt, refuse);
    if (!dialog.Run(OwnerWindow())) return false;
    directory = dialog.Result();
    // Outside the dialog's callbacks, so an error travels to the caller.
    if (performCreate) ForceDirectories(directory);
    return true;
}
