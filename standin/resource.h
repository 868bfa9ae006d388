#pragma once
// Resource IDs shared by the program and its language module: the module must carry every
// resource that the program loads from it.

#define IDS_LANGUAGE 1  // the language code the program reports: "pl" or "en"
#define IDS_CAPTION 2
#define IDS_WELCOME 3

#define IDM_MAIN 100
#define IDM_ABOUT 101
#define IDM_EXIT 102

#define IDD_ABOUT 200
#define IDC_ABOUT_TEXT 201
