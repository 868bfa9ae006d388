#include "ui/FolderDialogTemplate.h"

TDialogTemplate::TDialogTemplate(const std::wstring& title, short width, short height) {
    const DWORD style = DS_SHELLFONT | DS_MODALFRAME | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU;
    Word(1);       // dlgVer
    Word(0xFFFF);  // signature: the extended template
    Dword(0);      // helpID
    Dword(0);      // exStyle
    Dword(style);
    Word(0);  // cDlgItems, counted by Add
    Word(0);  // x, y: DS_CENTER places it
    Word(0);
    Word(static_cast<WORD>(width));
    Word(static_cast<WORD>(height));
    Word(0);  // no menu
    Word(0);  // the dialog class
    Text(title);
    Word(8);                     // point size
    Word(FW_NORMAL);             // weight
    Word(DEFAULT_CHARSET << 8);  // not italic; the character set is the high byte
    Text(L"MS Shell Dlg");
}

void TDialogTemplate::Dword(DWORD value) {
    Word(LOWORD(value));
    Word(HIWORD(value));
}

void TDialogTemplate::Text(const std::wstring& text) {
    data_.insert(data_.end(), text.begin(), text.end());
    Word(0);
}

void TDialogTemplate::AlignDword() {
    if (data_.size() % 2) Word(0);
}

void TDialogTemplate::Add(ControlClass cls, int id, const std::wstring& text, DWORD style, short x, short y,
                          short width, short height, DWORD exStyle) {
    AlignDword();
    Dword(0);  // helpID
    Dword(exStyle);
    Dword(style | WS_CHILD);
    Word(static_cast<WORD>(x));
    Word(static_cast<WORD>(y));
    Word(static_cast<WORD>(width));
    Word(static_cast<WORD>(height));
    Dword(static_cast<DWORD>(id));
    Word(0xFFFF);
    Word(cls);
    Text(text);
    Word(0);  // no creation data
    data_[kCountIndex] = ++count_;
}

INT_PTR TDialogTemplate::Run(HWND owner, DLGPROC proc, LPARAM param) const {
    return DialogBoxIndirectParamW(GetModuleHandleW(nullptr), reinterpret_cast<LPCDLGTEMPLATEW>(data_.data()), owner,
                                   proc, param);
}
