#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Driver.h"
#include "ExtractSupport.h"
#include "GaugeForm.h"
#include "tools/Extract.h"
#include "tools/StringList.h"

namespace {

// The file lines of the manifest the build embedded, read from its source.
std::vector<std::string> ManifestFiles() {
    std::string text = driver::ReadFile(driver::Env("T42_PAYLOAD_DIR") + "\\file.lst");
    TStringList list;
    list.LoadFromText(text.data(), text.size());
    std::vector<std::string> files;
    for (int i = 0; i + 1 < list.Count(); ++i) files.push_back(list.Strings(i));
    return files;
}

struct Step {
    int progress;
    int percent;
};

TEST(ExtractShippedPayload, WritesEveryFileByteForByteInTheManifestsLetterCase) {
    extract_test::SetupModule setup;
    const std::vector<std::string> files = ManifestFiles();
    ASSERT_EQ(files.size(), 30u);
    driver::TempDir dir("payload");
    GaugeForm form;
    std::vector<Step> steps;
    form.Gauge.OnRepaint = [&](int percent) { steps.push_back({form.Gauge.Progress(), percent}); };

    ASSERT_TRUE(ExtractAllFiles(setup.Get(), dir.Path(), form.Gauge));

    // The directory entries bear the manifest's spelling: "TEKON42.HLP", "Tekon42e.hlp".
    std::vector<std::string> expected = files;
    expected.erase(std::remove(expected.begin(), expected.end(), "file.lst"), expected.end());
    std::sort(expected.begin(), expected.end());
    std::vector<std::string> written = extract_test::FilesUnder(dir.Path());
    EXPECT_EQ(written.size(), 29u);
    EXPECT_EQ(written, expected);
    EXPECT_NE(std::find(written.begin(), written.end(), "TEKON42.HLP"), written.end());
    EXPECT_NE(std::find(written.begin(), written.end(), "Tekon42e.hlp"), written.end());
    EXPECT_TRUE(driver::DirExists(dir / "dane"));
    EXPECT_FALSE(driver::FileExists(dir / "file.lst"));

    for (const std::string& file : expected) {
        std::string source = driver::ReadFile(driver::Env("T42_PAYLOAD_DIR") + "\\" + file);
        std::string copy = driver::ReadFile(dir / file);
        EXPECT_EQ(copy.size(), source.size()) << file;
        EXPECT_TRUE(copy == source) << file << " differs from the payload";
    }

    // One repaint per file, each a new whole percentage, after the one for the new maximum.
    const int percents[] = {0,  3,  6,  10, 13, 16, 20, 23, 26, 30, 33, 36, 40, 43, 46, 50,
                            53, 56, 60, 63, 66, 70, 73, 76, 80, 83, 86, 90, 93, 96, 100};
    ASSERT_EQ(steps.size(), 31u);
    for (int i = 0; i <= 30; ++i) {
        EXPECT_EQ(steps[i].progress, i);
        EXPECT_EQ(steps[i].percent, percents[i]);
    }
    EXPECT_EQ(form.Gauge.MaxValue(), 30);
    EXPECT_EQ(form.Gauge.PercentDone(), 100);
}

}  // namespace
