// The largest payload the build accepts, built into a real setup program (_setup_largest.exe):
// with the licence texts its RCDATA type holds all 65,535 names that the resource directory can
// count, and the Windows loader's search still finds the manifest, both licences and the last
// file of the manifest, whose whole payload checks out.
#include <gtest/gtest.h>

#include <string>

#include "Driver.h"
#include "tools/Integrity.h"
#include "tools/Manifest.h"
#include "tools/StringList.h"

namespace {

TEST(LargestPayload, TheBuiltProgramFindsItsManifestLicencesAndLastFile) {
    const std::string path = driver::BuildDir() + "\\_setup_largest.exe";
    HMODULE setup = LoadLibraryExA(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(setup, nullptr) << path;
    TStringList manifest;
    ASSERT_NO_THROW(LoadManifest(setup, "file_lst", manifest));
    // Every line but the version is a file, file.lst among them.
    ASSERT_GE(manifest.Count(), 65000);
    const std::string lastFile = manifest.Strings(manifest.Count() - 2);
    for (const std::string& name : {std::string("LICENCE_PL"), std::string("LICENCE_EN"), ResourceNameFor(lastFile)}) {
        SCOPED_TRACE(name);
        EXPECT_NO_THROW(TResourceData(setup, name));
    }
    EXPECT_TRUE(PayloadIntact(setup));
    FreeLibrary(setup);
}

}  // namespace
