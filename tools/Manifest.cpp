#include "tools/Manifest.h"

#include "tools/Error.h"

TResourceData::TResourceData(HMODULE module, const std::string& name) {
    HRSRC found = FindResourceA(module, name.c_str(), MAKEINTRESOURCEA(10) /* RT_RCDATA */);
    global_ = found ? LoadResource(module, found) : nullptr;
    if (!global_) {
        throw SetupError(FormatMessageText("Resource %s not found", name));
    }
    data_ = static_cast<const char*>(LockResource(global_));
    size_ = SizeofResource(module, found);
}

TResourceData::~TResourceData() { FreeResource(global_); }

HMODULE OwnModule() { return GetModuleHandleA(nullptr); }

void LoadManifest(HMODULE module, const std::string& name, TStringList& list) {
    list.Clear();
    TResourceData manifest(module, name);
    list.LoadFromText(manifest.Data(), manifest.Size());
}

void LoadManifest(const std::string& name, TStringList& list) { LoadManifest(OwnModule(), name, list); }

std::string ResourceNameFor(const std::string& line) {
    std::string name = line;
    for (char& c : name) {
        if (c == ' ' || c == '-' || c == '.' || c == '\\') c = '_';
    }
    return name;
}
