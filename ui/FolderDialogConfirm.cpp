#include "ui/FolderDialogConfirm.h"

#include "ui/Application.h"
#include "ui/FolderDialog.h"
#include "ui/FolderDialogTemplate.h"

namespace {

// Built here rather than with MessageBox: the system's box would word its buttons in the
// language of Windows, and these words must be Polish in every installation.
INT_PTR CALLBACK ConfirmProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    INT_PTR result = FALSE;
    Application.Guard([&] {
        switch (message) {
            case WM_INITDIALOG:
                SendDlgItemMessageW(
                    dialog, IDC_FD_CONFIRM_ICON, STM_SETICON,
                    reinterpret_cast<WPARAM>(LoadIconW(nullptr, MAKEINTRESOURCEW(32514) /* IDI_QUESTION */)), 0);
                MessageBeep(MB_ICONQUESTION);
                result = TRUE;  // the focus goes to "&Tak", the default button
                break;
            case WM_COMMAND:
                switch (LOWORD(wParam)) {
                    case IDYES:
                        EndDialog(dialog, IDYES);
                        result = TRUE;
                        break;
                    case IDNO:
                    case IDCANCEL:  // Esc
                        EndDialog(dialog, IDNO);
                        result = TRUE;
                        break;
                }
                break;
            case WM_CLOSE:
                EndDialog(dialog, IDNO);
                result = TRUE;
                break;
        }
    });
    return result;
}

}  // namespace

bool ConfirmCreateFolder(HWND owner) {
    TDialogTemplate box(L"Potwierdź", 212, 60);
    box.Add(TDialogTemplate::Static, IDC_FD_CONFIRM_ICON, L"", WS_VISIBLE | SS_ICON, 10, 10, 21, 20);
    box.Add(TDialogTemplate::Static, IDC_FD_CONFIRM_TEXT, L"Wybrany folder nie istnieje. Utworzyć go?",
            WS_VISIBLE | SS_LEFT | SS_NOPREFIX, 40, 15, 166, 10);
    box.Add(TDialogTemplate::Button, IDYES, L"&Tak", WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON, 51, 38, 50,
            14);
    box.Add(TDialogTemplate::Button, IDNO, L"&Nie", WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 109, 38, 50, 14);
    return box.Run(owner, &ConfirmProc, 0) == IDYES;
}
