#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Fixture.h"
#include "tools/Error.h"
#include "tools/Manifest.h"

namespace {

std::vector<std::string> Lines(const TStringList& list) {
    std::vector<std::string> lines;
    for (int i = 0; i < list.Count(); ++i) lines.push_back(list.Strings(i));
    return lines;
}

struct LoadCase {
    const char* fixture;
    std::vector<std::string> lines;
};

TEST(LoadManifest, FollowsTheLoadingRule) {
    const LoadCase cases[] = {
        {"crlf", {"a.txt", "b.txt", "1.0"}},
        {"no_final_ending", {"a.txt", "b.txt", "1.0"}},
        {"lf_only", {"a.txt", "b.txt", "1.0"}},
        {"cr_only", {"a.txt", "b.txt", "1.0"}},
        {"mixed_endings", {"a.txt", "b.txt", "", "c.txt", "1.0"}},
        {"zero_byte", {"a.txt", "b.txt"}},
        {"version_only", {"1.00.034"}},
        {"empty", {}},
        {"spaces_kept", {" a.txt ", "B.TXT", "b.txt", "b.txt", "1.0"}},
    };
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(c.fixture);
        FixtureModule module(c.fixture);
        TStringList list;
        list.Add("left over from before");
        LoadManifest(module.Get(), "file_lst", list);
        EXPECT_EQ(Lines(list), c.lines);
    }
}

TEST(LoadManifest, MissingResourceRaisesAndLeavesTheListEmpty) {
    FixtureModule module("no_manifest");
    TStringList list;
    list.Add("old");
    try {
        LoadManifest(module.Get(), "file_lst", list);
        FAIL() << "no error";
    } catch (const SetupError& error) {
        EXPECT_STREQ(error.what(), "Resource file_lst not found");
    }
    EXPECT_EQ(list.Count(), 0);
}

TEST(LoadManifest, NameMatchesInAnyLetterCase) {
    FixtureModule module("crlf");
    TStringList list;
    LoadManifest(module.Get(), "File_Lst", list);
    EXPECT_EQ(list.Count(), 3);
}

TEST(StringList, IndexOutsideTheListRaisesTheListError) {
    TStringList list;
    try {
        list.Strings(list.Count() - 1);
        FAIL() << "no error";
    } catch (const SetupError& error) {
        EXPECT_STREQ(error.what(), "List index out of bounds (-1)");
    }
}

TEST(ResourceNameFor, ReplacesSpaceDashDotAndBackslash) {
    const std::pair<const char*, const char*> cases[] = {
        {"file.lst", "file_lst"},
        {"kp3v5.wze", "kp3v5_wze"},
        {"Kp2v2_3.wzr", "Kp2v2_3_wzr"},
        {"dane\\KP3 - kody monitorowania.prd", "dane_KP3___kody_monitorowania_prd"},
        {"a/b.txt", "a/b_txt"},
        {"trailing ", "trailing_"},
        {"", ""},
    };
    for (const auto& [line, name] : cases) {
        EXPECT_EQ(ResourceNameFor(line), name) << line;
    }
}

}  // namespace
