#pragma once
// An in-memory dialog template (DLGTEMPLATEEX), so small system-styled dialogs are built in code
// and still get the dialog manager's keyboard handling, default and cancel buttons for free.
#include <windows.h>

#include <string>
#include <vector>

class TDialogTemplate {
public:
    // Predefined control classes, by their atoms.
    enum ControlClass : WORD { Button = 0x80, Edit = 0x81, Static = 0x82, ListBox = 0x83, ComboBox = 0x85 };

    // A centred modal popup with a caption and a close box, in "MS Shell Dlg" 8 pt: a TrueType
    // face everywhere, so Polish letters show whatever the system code page. Size in dialog units.
    TDialogTemplate(const std::wstring& title, short width, short height);

    void Add(ControlClass cls, int id, const std::wstring& text, DWORD style, short x, short y, short width,
             short height, DWORD exStyle = 0);

    // Runs the dialog modally; the result of EndDialog, or -1 when it could not be created.
    INT_PTR Run(HWND owner, DLGPROC proc, LPARAM param) const;

private:
    void Word(WORD value) { data_.push_back(value); }
    void Dword(DWORD value);
    void Text(const std::wstring& text);
    void AlignDword();

    std::vector<WORD> data_;
    WORD count_ = 0;
    static constexpr size_t kCountIndex = 8;  // cDlgItems, in WORDs from the start
};
