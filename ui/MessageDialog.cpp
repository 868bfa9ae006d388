#include "ui/MessageDialog.h"

void ShowErrorDialog(HWND owner, const std::wstring& text) {
    MessageBoxW(owner, text.c_str(), L"Błąd", MB_OK | MB_ICONERROR);
}

bool ShowRetryDialog(HWND owner, const std::wstring& text) {
    return MessageBoxW(owner, text.c_str(), L"Błąd", MB_RETRYCANCEL | MB_ICONERROR) == IDRETRY;
}
