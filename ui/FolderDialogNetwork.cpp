#include "ui/FolderDialogNetwork.h"

#include <winnetwk.h>

#include <string>

namespace {

// Network providers are registered by name in this list; without one there is nothing that the
// connection dialog could connect.
bool NetworkProviderRegistered() {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SYSTEM\\CurrentControlSet\\Control\\NetworkProvider\\Order", 0,
                      KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) {
        return false;
    }
    wchar_t order[512] = {};
    DWORD size = sizeof(order) - sizeof(wchar_t);
    DWORD type = 0;
    LONG status = RegQueryValueExW(key, L"ProviderOrder", nullptr, &type, reinterpret_cast<BYTE*>(order), &size);
    RegCloseKey(key);
    return status == ERROR_SUCCESS && (type == REG_SZ || type == REG_EXPAND_SZ) && order[0] != L'\0';
}

std::wstring SystemFile(const wchar_t* name) {
    wchar_t folder[MAX_PATH];
    UINT length = GetSystemDirectoryW(folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return L"";
    return std::wstring(folder, length) + L"\\" + name;
}

}  // namespace

TNetworkDialog::TNetworkDialog() {
    if (!(GetSystemMetrics(SM_NETWORK) & 1) || !NetworkProviderRegistered()) return;
    // By full path: never a planted mpr.dll from the setup's own folder.
    std::wstring path = SystemFile(L"mpr.dll");
    if (path.empty()) return;
    mpr_ = LoadLibraryW(path.c_str());
    if (!mpr_) return;
    connect_ =
        reinterpret_cast<ConnectionDialog>(reinterpret_cast<void*>(GetProcAddress(mpr_, "WNetConnectionDialog")));
}

TNetworkDialog::~TNetworkDialog() {
    if (mpr_) FreeLibrary(mpr_);
}

bool TNetworkDialog::Run(HWND owner) const { return connect_ && connect_(owner, RESOURCETYPE_DISK) == NO_ERROR; }
