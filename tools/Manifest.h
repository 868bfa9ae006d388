#pragma once
// The payload store: every installed file is a raw-data resource of the setup program, and the
// manifest resource "file_lst" lists them, one relative path per line, ending with the version.
#include <windows.h>

#include <string>

#include "tools/StringList.h"

// A raw-data resource of a module, loaded and locked while this object lives. The data stays in
// the mapped module image: nothing is copied.
class TResourceData {
public:
    // Finds the resource by name in any letter case and any language; throws SetupError
    // "Resource <name> not found" when the module has none.
    TResourceData(HMODULE module, const std::string& name);
    TResourceData(const TResourceData&) = delete;
    TResourceData& operator=(const TResourceData&) = delete;
    ~TResourceData();

    const char* Data() const { return data_; }
    DWORD Size() const { return size_; }

private:
    HGLOBAL global_ = nullptr;
    const char* data_ = nullptr;
    DWORD size_ = 0;
};

// The module whose resources hold the payload: the running setup program itself.
HMODULE OwnModule();

// Empties list, then fills it with the lines of the named manifest resource of module.
void LoadManifest(HMODULE module, const std::string& name, TStringList& list);
void LoadManifest(const std::string& name, TStringList& list);

// The resource name for a manifest line: space, '-', '.' and '\' become '_'.
std::string ResourceNameFor(const std::string& line);
