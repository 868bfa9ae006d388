// The payload check against the checksum table, on resource fixtures damaged one way each, and
// on the built setup program itself.
#include <gtest/gtest.h>

#include "Driver.h"
#include "Fixture.h"
#include "tools/Integrity.h"

namespace {

struct CheckCase {
    const char* fixture;
    bool intact;
};

TEST(PayloadIntact, FindsEveryKindOfDamage) {
    const CheckCase cases[] = {
        {"ck_intact", true},
        {"ck_byte_changed", false},           // one bit inside a 200,000-byte resource
        {"ck_last_byte_changed", false},      // the last byte of the manifest's last file
        {"ck_byte_appended", false},          // a resource one byte longer
        {"ck_manifest_changed", false},       // the manifest's version line
        {"ck_resource_missing", false},       // a line's resource gone (an empty file's)
        {"ck_no_table", false},               // no checksum table at all
        {"ck_table_entry_changed", false},    // a bit of the table itself
        {"ck_table_count_changed", false},    // the table's count
        {"ck_table_cut_short", false},        // the table's last entry and its own CRC cut off
        {"ck_table_refitted", false},         // an entry changed, the table's own CRC made to fit
        {"ck_table_one_entry_short", false},  // a consistent table that lacks the last line
    };
    for (const CheckCase& c : cases) {
        SCOPED_TRACE(c.fixture);
        FixtureModule module(c.fixture);
        EXPECT_EQ(PayloadIntact(module.Get()), c.intact);
    }
}

// The built setup program, loaded for its resources only: its own table fits its own payload.
TEST(PayloadIntact, HoldsForTheBuiltSetupProgram) {
    std::string path = driver::BuildDir() + "\\_setup.exe";
    HMODULE setup = LoadLibraryExA(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(setup, nullptr) << path;
    EXPECT_TRUE(PayloadIntact(setup));
    FreeLibrary(setup);
}

}  // namespace
