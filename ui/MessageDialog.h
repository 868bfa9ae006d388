#pragma once
// The message dialog: a modal box with a text, the error icon and one OK button, or Retry and
// Cancel. Its title is the platform's word for an error, in Polish in every language of the
// installation.
#include <windows.h>

#include <string>

void ShowErrorDialog(HWND owner, const std::wstring& text);

// True when the user chose Retry.
bool ShowRetryDialog(HWND owner, const std::wstring& text);
