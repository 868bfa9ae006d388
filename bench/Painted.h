#pragma once
// Whether a window of another process has finished painting: neither it nor any visible window
// in it has an update region left.
#include <windows.h>

namespace bench_detail {

inline BOOL CALLBACK FindUnpainted(HWND child, LPARAM unpainted) {
    if (IsWindowVisible(child) && GetUpdateRect(child, nullptr, FALSE)) {
        *reinterpret_cast<bool*>(unpainted) = true;
        return FALSE;
    }
    return TRUE;
}

}  // namespace bench_detail

inline bool Painted(HWND window) {
    if (GetUpdateRect(window, nullptr, FALSE)) return false;
    bool unpainted = false;
    EnumChildWindows(window, &bench_detail::FindUnpainted, reinterpret_cast<LPARAM>(&unpainted));
    return !unpainted;
}
