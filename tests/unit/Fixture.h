#pragma once
// Loads a resource fixture DLL built from tests/fixtures/fixtures.py.
#include <windows.h>

#include <stdexcept>
#include <string>

#include "Driver.h"

class FixtureModule {
public:
    explicit FixtureModule(const std::string& fixture) {
        std::string path = driver::Env("T42_FIXTURES_DIR") + "\\fx_" + fixture + ".dll";
        // As a data file: resources only, no code run.
        module_ = LoadLibraryExA(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
        if (!module_) throw std::runtime_error("cannot load fixture " + path);
    }
    FixtureModule(const FixtureModule&) = delete;
    FixtureModule& operator=(const FixtureModule&) = delete;
    ~FixtureModule() { FreeLibrary(module_); }
    HMODULE Get() const { return module_; }

private:
    HMODULE module_;
};
