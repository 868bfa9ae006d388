#pragma once
// Control IDs of the program's windows. They never change: screen readers, the UI tests and
// anyone automating the setup find controls by them.

// Form2, the main window.
enum Form2Id {
    IDC_PANEL4 = 101,
    IDC_PANEL1 = 102,
    IDC_IMAGE1 = 103,
    IDC_LABEL1 = 104,
    IDC_PANEL2 = 105,
    IDC_G1 = 106,
    IDC_M1 = 107,
    IDC_PANEL3 = 108,
    IDC_GROUPBOX1 = 109,
    IDC_BUTTON1 = 110,
    IDC_EDIT1 = 111,
    IDC_RG1 = 112,
    IDC_RG1_ITEM0 = 113,
    IDC_RG1_ITEM1 = 114,
    IDC_PANEL5 = 115,
    IDC_BTNDALEJ = 116,
    IDC_BTNKONIEC = 117,
    IDC_BTNOK = 118,
};

// Form3, the shortcut dialog.
enum Form3Id {
    IDC_F3_BITBTN1 = 301,
    IDC_F3_GROUPBOX1 = 302,
    IDC_F3_CHECKBOX1 = 303,
    IDC_F3_CHECKBOX2 = 304,
    IDC_F3_BITBTN2 = 305,
};

// FormLicencja and FormLicencjaE, the licence dialogs (the same IDs in both).
enum LicenceId {
    IDC_LIC_MEMO1 = 401,
    IDC_LIC_PANEL1 = 402,
    IDC_LIC_BITBTN1 = 403,
    IDC_LIC_BITBTN2 = 404,
    IDC_LIC_GROUPBOX1 = 405,
    IDC_LIC_RADIOBUTTON1 = 406,
    IDC_LIC_RADIOBUTTON2 = 407,
};
