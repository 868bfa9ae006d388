#pragma once
// The main window: the welcome page, the language choice, the target folder and Next.
#include <string>

#include "ui/Edit.h"
#include "ui/Form.h"

class TForm2 : public TForm {
public:
    TForm2();

    TEdit Edit1;

    // The absolute path of the registry file that a successful installation imports, or "".
    std::string RegFile;

private:
    void Build();
    void FormCreate();
};

// The payload's version: the manifest's last line once the main window has been created.
extern std::string SetupVersion;

extern TForm2* Form2;
