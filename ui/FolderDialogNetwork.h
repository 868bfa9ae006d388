#pragma once
// The system's dialog that connects a network drive, where the system offers one.
#include <windows.h>

class TNetworkDialog {
public:
    TNetworkDialog();
    TNetworkDialog(const TNetworkDialog&) = delete;
    TNetworkDialog& operator=(const TNetworkDialog&) = delete;
    ~TNetworkDialog();

    // The system has a network and a network-connection dialog to offer.
    bool Offered() const { return connect_ != nullptr; }
    // Shows it; true when the user connected a drive.
    bool Run(HWND owner) const;

private:
    using ConnectionDialog = DWORD(WINAPI*)(HWND, DWORD);
    HMODULE mpr_ = nullptr;
    ConnectionDialog connect_ = nullptr;
};
