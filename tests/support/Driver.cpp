#include "Driver.h"

#include <tlhelp32.h>

#include <objbase.h>
#include <shellapi.h>
// GDI+ for PNG output; its headers need min and max.
#include <algorithm>
namespace Gdiplus {
using std::max;
using std::min;
}  // namespace Gdiplus
#include <gdiplus.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace driver {

std::string Env(const char* name) {
    char value[4096];
    DWORD length = GetEnvironmentVariableA(name, value, sizeof(value));
    return length > 0 && length < sizeof(value) ? std::string(value, length) : std::string();
}

std::string BuildDir() { return Env("T42_BUILD_DIR"); }

std::string ArtifactsDir() {
    std::string dir = Env("T42_ARTIFACTS_DIR");
    if (!dir.empty()) CreateDirectoryA(dir.c_str(), nullptr);
    return dir;
}

bool PolishLocale() { return Env("T42_LANG") == "pl"; }

std::string ProgramFilesFolder() {
    const bool wow64 = sizeof(void*) == 4 && Env("T42_PREFIX") == "win64";
    return wow64 ? "C:\\Program Files (x86)" : "C:\\Program Files";
}

TempDir::TempDir(const std::string& tag) {
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    static unsigned counter = 0;
    // Wine reuses process IDs from one run to the next: skip a folder that a killed run left.
    do {
        path_ = std::string(temp) + "t42-" + tag + "-" + std::to_string(GetCurrentProcessId()) + "-" +
                std::to_string(++counter);
    } while (!CreateDirectoryA(path_.c_str(), nullptr) && GetLastError() == ERROR_ALREADY_EXISTS);
    if (!DirExists(path_)) throw std::runtime_error("cannot create " + path_);
}

namespace {

// Deletes folder (in the extended-length form) and everything in it; a junction or symbolic link
// is removed, never followed.
void DeleteTreeAtAnyLength(const std::wstring& folder) {
    WIN32_FIND_DATAW entry;
    HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &entry);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            std::wstring name = entry.cFileName;
            if (name == L"." || name == L"..") continue;
            std::wstring path = folder + L"\\" + name;
            if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
                !(entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
                DeleteTreeAtAnyLength(path);
            } else if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                RemoveDirectoryW(path.c_str());
            } else {
                SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileW(path.c_str());
            }
        } while (FindNextFileW(find, &entry));
        FindClose(find);
    }
    RemoveDirectoryW(folder.c_str());
}

}  // namespace

// Not through the shell's SHFileOperation: under Wine, given a tree that holds a path of MAX_PATH
// characters or more (one a failed test left), it deleted the files of the current folder
// instead, which for a run started by hand is the source tree.
TempDir::~TempDir() { DeleteTreeAtAnyLength(L"\\\\?\\" + Widen(path_)); }

void WriteFile(const std::string& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary);
    out << content;
    if (!out) throw std::runtime_error("cannot write " + path);
}

// Opened as an onlooker opens a file (a scanner, a backup), sharing everything: the installation
// keeps some of its files open for deletion, and a reader that does not share that is refused.
std::string ReadFile(const std::string& path) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot read " + path);
    std::string content;
    char buffer[65536];
    DWORD read = 0;
    BOOL ok;
    while ((ok = ::ReadFile(file, buffer, sizeof buffer, &read, nullptr)) && read > 0) content.append(buffer, read);
    CloseHandle(file);
    if (!ok) throw std::runtime_error("cannot read " + path);
    return content;
}

namespace {

void WalkTree(const std::string& folder, const std::string& prefix, const TreeVisitor& visit) {
    WIN32_FIND_DATAA entry;
    HANDLE find = FindFirstFileA((folder + "\\*").c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE) return;
    do {
        std::string name = entry.cFileName;
        if (name == "." || name == "..") continue;
        visit(prefix + name, entry);
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            WalkTree(folder + "\\" + name, prefix + name + "\\", visit);
        }
    } while (FindNextFileA(find, &entry));
    FindClose(find);
}

}  // namespace

void WalkTree(const std::string& folder, const TreeVisitor& visit) { WalkTree(folder, "", visit); }

bool FileExists(const std::string& path) {
    DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool DirExists(const std::string& path) {
    DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

void CopyFileTo(const std::string& from, const std::string& to) {
    if (!CopyFileA(from.c_str(), to.c_str(), FALSE)) throw std::runtime_error("cannot copy " + from + " to " + to);
}

Process::Process(const std::string& exe, const std::string& workDir, const std::string& arguments)
    : Process(Widen(exe), Widen(workDir), Widen(arguments)) {}

Process::Process(const std::wstring& exe, const std::wstring& workDir, const std::wstring& arguments) {
    std::wstring commandLine = L"\"" + exe + L"\"" + (arguments.empty() ? L"" : L" " + arguments);
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info{};
    if (!CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        workDir.empty() ? nullptr : workDir.c_str(), &startup, &info)) {
        throw std::runtime_error("cannot start " + Narrow(exe, CP_UTF8) + " (error " + std::to_string(GetLastError()) +
                                 ")");
    }
    CloseHandle(info.hThread);
    process_ = info.hProcess;
    id_ = info.dwProcessId;
    WaitForInputIdle(process_, 10000);
}

Process::~Process() {
    if (Running()) {
        TerminateProcess(process_, 99);
        WaitForSingleObject(process_, 5000);
    }
    CloseHandle(process_);
}

bool Process::WaitExit(DWORD milliseconds) { return WaitForSingleObject(process_, milliseconds) == WAIT_OBJECT_0; }

bool Process::Running() const { return WaitForSingleObject(process_, 0) == WAIT_TIMEOUT; }

DWORD Process::ExitCode() const {
    DWORD code = 0;
    GetExitCodeProcess(process_, &code);
    return code;
}

namespace {

struct TopSearch {
    DWORD processId;
    std::vector<HWND> found;
};

BOOL CALLBACK CollectTop(HWND hwnd, LPARAM context) {
    auto* search = reinterpret_cast<TopSearch*>(context);
    DWORD owner = 0;
    GetWindowThreadProcessId(hwnd, &owner);
    if (owner == search->processId && IsWindowVisible(hwnd)) search->found.push_back(hwnd);
    return TRUE;
}

struct ChildSearch {
    int id;
    const wchar_t* className;
    const std::wstring* text;
    HWND found;
};

BOOL CALLBACK FindChild(HWND hwnd, LPARAM context) {
    auto* search = reinterpret_cast<ChildSearch*>(context);
    bool match = search->className ? (ClassName(hwnd) == search->className && Text(hwnd) == *search->text)
                                   : GetDlgCtrlID(hwnd) == search->id;
    if (match) {
        search->found = hwnd;
        return FALSE;
    }
    return TRUE;
}

}  // namespace

namespace {

struct HiddenSearch {
    DWORD processId;
    const wchar_t* className;
    HWND found;
};

BOOL CALLBACK FindTop(HWND hwnd, LPARAM context) {
    auto* search = reinterpret_cast<HiddenSearch*>(context);
    DWORD owner = 0;
    GetWindowThreadProcessId(hwnd, &owner);
    if (owner == search->processId && ClassName(hwnd) == search->className) {
        search->found = hwnd;
        return FALSE;
    }
    return TRUE;
}

}  // namespace

HWND FindTopWindow(const Process& process, const wchar_t* className) {
    HiddenSearch search{process.Id(), className, nullptr};
    EnumWindows(&FindTop, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

HWND Focused(HWND window) {
    GUITHREADINFO info{};
    info.cbSize = sizeof(info);
    return GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info) ? info.hwndFocus : nullptr;
}

void CloseBox(HWND window) { PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0); }

void AltKey(HWND window, UINT virtualKey) {
    HWND target = Focused(window);
    if (!target) target = window;
    UINT scan = MapVirtualKeyW(virtualKey, 0 /* MAPVK_VK_TO_VSC */);
    const LPARAM kAltDown = 1 << 29;  // the context code: Alt is held
    PostMessageW(target, WM_SYSKEYDOWN, virtualKey, 1 | (scan << 16) | kAltDown);
    PostMessageW(target, WM_SYSKEYUP, virtualKey, 1 | (scan << 16) | kAltDown | 0xC0000000u);
}

std::vector<HWND> TopWindows(const Process& process) {
    TopSearch search{process.Id(), {}};
    EnumWindows(&CollectTop, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

HWND WaitDialog(const Process& process, const wchar_t* className, const std::wstring& caption, DWORD timeout) {
    HWND found = nullptr;
    WaitFor([&] { return (found = FindDialog(process, className, caption)) != nullptr; }, timeout);
    return found;
}

HWND FindDialog(const Process& process, const wchar_t* className, const std::wstring& caption) {
    for (HWND window : TopWindows(process)) {
        if (ClassName(window) == className && (caption.empty() || Text(window) == caption)) return window;
    }
    return nullptr;
}

bool WaitNoProcess(const wchar_t* exeName, DWORD timeout) {
    auto running = [exeName] {
        HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
        if (snapshot == INVALID_HANDLE_VALUE) return true;
        PROCESSENTRY32W entry{};
        entry.dwSize = sizeof(entry);
        bool found = false;
        for (BOOL more = Process32FirstW(snapshot, &entry); more && !found; more = Process32NextW(snapshot, &entry)) {
            found = _wcsicmp(entry.szExeFile, exeName) == 0;
        }
        CloseHandle(snapshot);
        return found;
    };
    return WaitFor([&] { return !running(); }, timeout);
}

HWND WaitWindow(const Process& process, const wchar_t* className, DWORD timeout) {
    return WaitDialog(process, className, L"", timeout);
}

bool WaitGone(HWND window, DWORD timeout) {
    return WaitFor([&] { return !IsWindow(window) || !IsWindowVisible(window); }, timeout);
}

HWND Control(HWND parent, int id) {
    ChildSearch search{id, nullptr, nullptr, nullptr};
    EnumChildWindows(parent, &FindChild, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

HWND ControlByText(HWND parent, const wchar_t* className, const std::wstring& text) {
    ChildSearch search{0, className, &text, nullptr};
    EnumChildWindows(parent, &FindChild, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

std::wstring Text(HWND window) {
    DWORD_PTR length = 0;
    if (!SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 5000, &length)) return L"";
    std::wstring text(length + 1, L'\0');
    DWORD_PTR copied = 0;
    SendMessageTimeoutW(window, WM_GETTEXT, length + 1, reinterpret_cast<LPARAM>(text.data()), SMTO_ABORTIFHUNG, 5000,
                        &copied);
    text.resize(copied);
    return text;
}

std::wstring ClassName(HWND window) {
    wchar_t name[256];
    int length = GetClassNameW(window, name, 256);
    return std::wstring(name, static_cast<size_t>(length));
}

std::vector<std::wstring> Lines(HWND window) {
    std::wstring text = Text(window);
    std::vector<std::wstring> lines;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(L"\r\n", start);
        if (end == std::wstring::npos) {
            if (start < text.size()) lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

bool Checked(HWND button) {
    DWORD_PTR state = 0;
    SendMessageTimeoutW(button, BM_GETCHECK, 0, 0, SMTO_ABORTIFHUNG, 5000, &state);
    return state == BST_CHECKED;
}

bool Enabled(HWND window) { return IsWindowEnabled(window) != FALSE; }

bool Visible(HWND window) { return IsWindowVisible(window) != FALSE; }

namespace {

using AwarenessContext = HANDLE;  // DPI_AWARENESS_CONTEXT
const AwarenessContext kPerMonitorAware = reinterpret_cast<AwarenessContext>(static_cast<INT_PTR>(-3));

// The DPI functions are looked up by name: Windows before 10 (version 1607) has no awareness per
// thread or window.
template <class Function>
Function User32(const char* name) {
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), name)));
}

DpiAwareness AwarenessOf(AwarenessContext context) {
    auto awareness = User32<int(WINAPI*)(AwarenessContext)>("GetAwarenessFromDpiAwarenessContext");
    if (!context || !awareness) return DpiAwareness::Unknown;
    return static_cast<DpiAwareness>(awareness(context));
}

// While it lives, the calling thread is per-monitor DPI aware, so the system gives it every
// window's geometry, and the screen's pixels, unscaled.
class PhysicalPixels {
public:
    PhysicalPixels() : set_(User32<SetContext>("SetThreadDpiAwarenessContext")) {
        if (set_) old_ = set_(kPerMonitorAware);
    }
    PhysicalPixels(const PhysicalPixels&) = delete;
    PhysicalPixels& operator=(const PhysicalPixels&) = delete;
    ~PhysicalPixels() {
        if (old_) set_(old_);
    }

private:
    using SetContext = AwarenessContext(WINAPI*)(AwarenessContext);
    SetContext set_;
    AwarenessContext old_ = nullptr;
};

}  // namespace

RECT RectInParent(HWND window) {
    PhysicalPixels physical;
    RECT rect{};
    GetWindowRect(window, &rect);
    MapWindowPoints(nullptr, GetParent(window), reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

RECT ClientRect(HWND window) {
    PhysicalPixels physical;
    RECT rect{};
    GetClientRect(window, &rect);
    return rect;
}

DpiAwareness WindowDpiAwareness(HWND window) {
    auto get = User32<AwarenessContext(WINAPI*)(HWND)>("GetWindowDpiAwarenessContext");
    return get ? AwarenessOf(get(window)) : DpiAwareness::Unknown;
}

DpiAwareness OwnDpiAwareness() {
    auto get = User32<AwarenessContext(WINAPI*)()>("GetThreadDpiAwarenessContext");
    return get ? AwarenessOf(get()) : DpiAwareness::Unknown;
}

void Click(HWND button) { PostMessageW(button, BM_CLICK, 0, 0); }

namespace {

// The Unix path of a Windows path, through Wine's own export.
std::string UnixPath(const std::string& path) {
    using ToUnix = char*(CDECL*)(const WCHAR*);
    auto toUnix = reinterpret_cast<ToUnix>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    if (!toUnix) return "";
    char* unix = toUnix(Widen(path).c_str());
    if (!unix) return "";
    std::string result = unix;
    HeapFree(GetProcessHeap(), 0, unix);
    return result;
}

}  // namespace

namespace {

// A window title as an extended regular expression that matches it whole, between the single
// quotes of a shell word; empty when it cannot be one.
std::wstring TitlePattern(const std::wstring& title) {
    std::wstring pattern = L"^";
    for (wchar_t c : title) {
        if (c == L'\'' || c < L' ') return L"";
        if (std::wstring(L".[]()*+?{}|^$\\").find(c) != std::wstring::npos) pattern += L'\\';
        pattern += c;
    }
    return pattern + L"$";
}

}  // namespace

// Wine starts a Unix program as it is, with the Unix side of the environment (DISPLAY among it),
// but gives back no handle to wait on: the shell leaves xdotool's exit status in a file. The X
// server has one keyboard focus for the screens of both prefixes' desktops, and Wine keeps it on
// the X window of the desktop's foreground window: that window, found by its title on this
// prefix's screen, takes it back first, in case the other prefix's desktop took it meanwhile.
namespace {

// Runs a Linux shell script from Wine's Z: drive and waits until it has written its exit status to
// done; false when it could not start or did not finish within 20 s.
bool RunShell(const std::wstring& script, const std::string& done) {
    std::wstring command = L"Z:\\bin\\sh -c \"" + script + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info{};
    if (!CreateProcessW(L"Z:\\bin\\sh", command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &info)) {
        return false;
    }
    if (info.hProcess) CloseHandle(info.hProcess);
    if (info.hThread) CloseHandle(info.hThread);
    return WaitFor([&] { return FileExists(done) && !ReadFile(done).empty(); }, 20000);
}

}  // namespace

bool TypeKeys(const std::string& keys) {
    TempDir dir("keys");
    const std::string done = dir / "done";
    const std::wstring unixDone = Widen(UnixPath(done));
    if (unixDone.empty()) return false;
    wchar_t title[256] = L"";
    GetWindowTextW(GetForegroundWindow(), title, 256);
    std::wstring pattern = title[0] ? TitlePattern(title) : L"";
    if (pattern.empty()) pattern = L"Wine desktop";
    std::wstring script =
        L"PATH=/usr/bin:/bin; s=0; case $DISPLAY in *.*) s=${DISPLAY##*.};; esac; "
        L"w=$(xdotool search --screen $s --name '" +
        pattern +
        L"' 2>/dev/null | head -n 1); "
        L"case $w in ?*) xdotool windowfocus --sync $w;; esac; "
        L"xdotool key --delay 60 " +
        Widen(keys) + L"; echo $? > '" + unixDone + L"'";
    if (!RunShell(script, done)) return false;
    // The keys are in the X server's queue; Wine takes them from there on its own time.
    Sleep(150);
    return ReadFile(done).rfind("0", 0) == 0;
}

bool MovePointer(int x, int y) {
    TempDir dir("pointer");
    const std::string done = dir / "done";
    const std::wstring unixDone = Widen(UnixPath(done));
    if (unixDone.empty()) return false;
    // The desktop's X window is found by its name, "<desktop> - Wine desktop".
    std::wstring script =
        L"PATH=/usr/bin:/bin; s=0; case $DISPLAY in *.*) s=${DISPLAY##*.};; esac; "
        L"w=$(xdotool search --screen $s --name 'Wine desktop' 2>/dev/null | head -n 1); "
        L"case $w in ?*) xdotool mousemove --window $w --sync " +
        std::to_wstring(x) + L" " + std::to_wstring(y) + L";; *) false;; esac; echo $? > '" + unixDone + L"'";
    if (!RunShell(script, done)) return false;
    return ReadFile(done).rfind("0", 0) == 0;
}

void Key(HWND window, UINT virtualKey) {
    DWORD thread = GetWindowThreadProcessId(window, nullptr);
    GUITHREADINFO info{};
    info.cbSize = sizeof(info);
    HWND target = window;
    if (GetGUIThreadInfo(thread, &info) && info.hwndFocus) target = info.hwndFocus;
    UINT scan = MapVirtualKeyW(virtualKey, 0 /* MAPVK_VK_TO_VSC */);
    PostMessageW(target, WM_KEYDOWN, virtualKey, 1 | (scan << 16));
    PostMessageW(target, WM_KEYUP, virtualKey, 1 | (scan << 16) | 0xC0000000u);
}

namespace {

struct EditSearch {
    DWORD processId;
    HWND found;
};

BOOL CALLBACK FindEditChild(HWND hwnd, LPARAM context) {
    auto* search = reinterpret_cast<EditSearch*>(context);
    if (ClassName(hwnd) != L"Edit") return TRUE;
    search->found = hwnd;
    return FALSE;
}

BOOL CALLBACK FindEditInTop(HWND hwnd, LPARAM context) {
    auto* search = reinterpret_cast<EditSearch*>(context);
    DWORD owner = 0;
    GetWindowThreadProcessId(hwnd, &owner);
    if (owner == search->processId) EnumChildWindows(hwnd, &FindEditChild, context);
    return search->found == nullptr;
}

// Posted messages are handled in the order they were posted: once a marker posted after the
// clicks and keys has been handled, so have they, and whatever they started has run to its end
// or into a modal loop that waits for the user. The marker is an edit control's text limit,
// which the program's read-only fields never use; it is set back afterwards.
bool WaitForMarker(const Process& process, DWORD milliseconds) {
    EditSearch search{process.Id(), nullptr};
    EnumWindows(&FindEditInTop, reinterpret_cast<LPARAM>(&search));
    DWORD_PTR limit = 0;
    if (!search.found ||
        !SendMessageTimeoutW(search.found, EM_GETLIMITTEXT, 0, 0, SMTO_ABORTIFHUNG, milliseconds, &limit)) {
        return false;
    }
    const DWORD_PTR marker = limit > 1 ? limit - 1 : limit + 1;
    if (!PostMessageW(search.found, EM_SETLIMITTEXT, marker, 0)) return false;
    bool handled = WaitFor(
        [&] {
            DWORD_PTR now = 0;
            return !SendMessageTimeoutW(search.found, EM_GETLIMITTEXT, 0, 0, SMTO_ABORTIFHUNG, milliseconds, &now) ||
                   now == marker;
        },
        milliseconds);
    DWORD_PTR ignored = 0;
    SendMessageTimeoutW(search.found, EM_SETLIMITTEXT, limit, 0, SMTO_ABORTIFHUNG, milliseconds, &ignored);
    return handled;
}

}  // namespace

bool Wait(const Process& process, DWORD milliseconds) {
    WaitForInputIdle(process.Handle(), milliseconds);
    if (WaitForMarker(process, milliseconds)) return true;
    // A program without an edit control: a sent message is handled inside its next GetMessage,
    // before the posted message that this call then returns; so each round trip lets at most one
    // more posted message through. A few in a row see the clicks and keys posted just before
    // handled, unless a handler takes sent messages while it runs.
    bool answered = true;
    for (int trip = 0; trip < 4; ++trip) {
        for (HWND window : TopWindows(process)) {
            DWORD_PTR ignored = 0;
            answered = SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, milliseconds, &ignored) && answered;
        }
    }
    return answered;
}

namespace {

bool PngEncoder(CLSID* clsid) {
    UINT count = 0, size = 0;
    Gdiplus::GetImageEncodersSize(&count, &size);
    if (size == 0) return false;
    std::vector<char> buffer(size);
    auto* encoders = reinterpret_cast<Gdiplus::ImageCodecInfo*>(buffer.data());
    Gdiplus::GetImageEncoders(count, size, encoders);
    for (UINT i = 0; i < count; ++i) {
        if (std::wstring(encoders[i].MimeType) == L"image/png") {
            *clsid = encoders[i].Clsid;
            return true;
        }
    }
    return false;
}

}  // namespace

bool Screenshot(HWND window, const std::string& pngPath) {
    PhysicalPixels physical;
    RECT rect{};
    GetWindowRect(window, &rect);
    int width = rect.right - rect.left;
    int height = rect.bottom - rect.top;
    if (width <= 0 || height <= 0) return false;

    // Cross-process PrintWindow gives a blank picture under Wine; the screen has the truth.
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, width, height, screen, rect.left, rect.top, SRCCOPY);
    SelectObject(memory, old);

    Gdiplus::GdiplusStartupInput input;
    ULONG_PTR token = 0;
    bool saved = false;
    if (Gdiplus::GdiplusStartup(&token, &input, nullptr) == Gdiplus::Ok) {
        {
            Gdiplus::Bitmap image(bitmap, nullptr);
            CLSID png;
            saved = PngEncoder(&png) && image.Save(Widen(pngPath).c_str(), &png, nullptr) == Gdiplus::Ok;
        }
        Gdiplus::GdiplusShutdown(token);
    }
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return saved;
}

std::wstring Widen(const std::string& text, UINT codePage) {
    int length = MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
    return wide;
}

std::string Narrow(const std::wstring& text, UINT codePage) {
    int length =
        WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string narrow(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()), narrow.data(), length, nullptr,
                        nullptr);
    return narrow;
}

}  // namespace driver
