// Admission into the pack queue: the five tests in order, the cap of 21, duplicates under the
// comparison the view passes in (same length first), trimming and the ASCII-only lower-casing
// of the extension; admission atomic while a run drains the queue.
#include "app/core/pack_queue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <set>
#include <string>
#include <thread>

#include "support/scratch_folder.h"
#include "support/window_doubles.h"

namespace {

using windowdoubles::sameIgnoringAsciiCase;

// "/packs/Pack7.themepack"
std::u16string numberedPack(const char* folder, int number) {
    const std::string path = std::string(folder) + "Pack" + std::to_string(number) + ".themepack";
    return std::u16string(path.begin(), path.end());
}

struct AdmissionCase {
    const char* label;
    std::u16string path;
    bool admitted;
    std::u16string stored;
};

class AdmissionTest : public ::testing::TestWithParam<AdmissionCase> {};

TEST_P(AdmissionTest, AdmitsByNameOnly) {
    const AdmissionCase& c = GetParam();
    TPackQueue queue(sameIgnoringAsciiCase);
    EXPECT_EQ(queue.Addtolst(c.path), c.admitted);
    ASSERT_EQ(queue.Count(), c.admitted ? 1u : 0u);
    if (c.admitted) {
        EXPECT_EQ(*queue.Item(0), c.stored);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Names, AdmissionTest,
    ::testing::Values(
        AdmissionCase{"LowerCase", u"/p/Autumn.themepack", true, u"/p/Autumn.themepack"},
        AdmissionCase{"UpperCase", u"/p/Autumn.THEMEPACK", true, u"/p/Autumn.THEMEPACK"},
        AdmissionCase{"DeskThemePack", u"/p/Autumn.DeskThemePack", true,
                      u"/p/Autumn.DeskThemePack"},
        AdmissionCase{"NothingBeforeTheDot", u"/p/.themepack", true, u"/p/.themepack"},
        AdmissionCase{"TwoDots", u"/p/a.b.deskthemepack", true, u"/p/a.b.deskthemepack"},
        AdmissionCase{"BareName", u"Autumn.themepack", true, u"Autumn.themepack"},
        AdmissionCase{"ZipOfAPack", u"/p/Autumn.themepack.zip", false, u""},
        AdmissionCase{"ThemeFile", u"/p/Autumn.theme", false, u""},
        AdmissionCase{"NoExtension", u"/p/Autumn", false, u""},
        AdmissionCase{"BackupOfAPack", u"/p/.themepack.bak", false, u""},
        AdmissionCase{"DotOnlyInAFolderName", u"/p/a.themepack/file", false, u""},
        AdmissionCase{"Empty", u"", false, u""}, AdmissionCase{"BlanksOnly", u" \t ", false, u""},
        // Characters at or below U+0020 go from both ends of the path and of the extension.
        AdmissionCase{"SurroundingBlanks", u" \t/p/Autumn.themepack \r\n", true,
                      u"/p/Autumn.themepack"},
        AdmissionCase{"TrailingControlCharacters", std::u16string(u"/p/Autumn.themepack\0\x1f", 21),
                      true, u"/p/Autumn.themepack"},
        AdmissionCase{"NoBreakSpaceIsNotTrimmed", u"/p/Autumn.themepack\u00a0", false, u""},
        // Only A to Z are lower-cased: a Kelvin sign or full-width letters stay what they are.
        AdmissionCase{"KelvinSign", u"/p/Autumn.themepac\u212a", false, u""},
        AdmissionCase{"FullWidthLetters",
                      u"/p/a.\uff54\uff48\uff45\uff4d\uff45\uff50\uff41\uff43\uff4b", false, u""},
        AdmissionCase{"AccentedName", u"/p/\u00c9t\u00e9 \u00e0 Paris.themepack", true,
                      u"/p/\u00c9t\u00e9 \u00e0 Paris.themepack"}),
    [](const auto& info) { return std::string(info.param.label); });

struct DuplicateCase {
    const char* label;
    bool (*sameName)(const std::u16string&, const std::u16string&);
    std::u16string first;
    std::u16string second;
    bool same;
};

bool anyName(const std::u16string&, const std::u16string&) {
    return true;
}

class DuplicateTest : public ::testing::TestWithParam<DuplicateCase> {};

TEST_P(DuplicateTest, SamePathIsQueuedOnce) {
    const DuplicateCase& c = GetParam();
    TPackQueue queue(c.sameName);
    ASSERT_TRUE(queue.Addtolst(c.first));
    EXPECT_EQ(queue.Addtolst(c.second), !c.same);
    EXPECT_EQ(queue.Count(), c.same ? 1u : 2u);
    EXPECT_EQ(*queue.Item(0), c.first);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, DuplicateTest,
    ::testing::Values(
        DuplicateCase{"Identical", sameIgnoringAsciiCase, u"/p/Autumn.themepack",
                      u"/p/Autumn.themepack", true},
        DuplicateCase{"LetterCase", sameIgnoringAsciiCase, u"/Packs/Autumn.themepack",
                      u"/packs/AUTUMN.themepack", true},
        DuplicateCase{"BlanksAroundAQueuedPath", sameIgnoringAsciiCase, u"/p/Autumn.themepack",
                      u" /p/Autumn.themepack ", true},
        DuplicateCase{"OtherFolder", sameIgnoringAsciiCase, u"/p/Autumn.themepack",
                      u"/q/Autumn.themepack", false},
        DuplicateCase{"OtherSpellingOfTheSameFile", sameIgnoringAsciiCase, u"/p/Autumn.themepack",
                      u"/p/./Autumn.themepack", false},
        // The view's comparison decides between paths of one length ...
        DuplicateCase{"TheComparisonDecides", anyName, u"/p/A.themepack", u"/p/B.themepack", true},
        // ... and is not asked about paths of different lengths (as "Straße" and "STRASSE").
        DuplicateCase{"DifferentLengthsDiffer", anyName, u"/p/A.themepack", u"/p/AB.themepack",
                      false}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(PackQueueTest, FolderNamedLikeAPackIsAdmitted) {
    const testsupport::ScratchFolder scratch;
    const std::u16string folder = scratch.makeFolder("Holiday.themepack").u16string();
    TPackQueue queue(sameIgnoringAsciiCase);
    EXPECT_TRUE(queue.Addtolst(folder));
    EXPECT_EQ(queue.Items(), std::vector<std::u16string>{folder});
}

TEST(PackQueueTest, TwentyFivePacksQueueTheFirstTwentyOne) {
    TPackQueue queue(sameIgnoringAsciiCase);
    std::vector<std::u16string> expected;
    for (int i = 1; i <= 25; ++i) {
        const std::u16string path = numberedPack("/packs/", i);
        EXPECT_EQ(queue.Addtolst(path), i <= 21) << i;
        if (i <= 21) expected.push_back(path);
    }
    EXPECT_EQ(queue.Items(), expected);
    // A duplicate or a wrong name is turned away before the cap is even looked at, and room
    // made by the extraction run is used again.
    EXPECT_FALSE(queue.Addtolst(expected.front()));
    EXPECT_TRUE(queue.Delete(20));
    EXPECT_TRUE(queue.Addtolst(numberedPack("/packs/", 25)));
    EXPECT_EQ(queue.Count(), 21u);
    EXPECT_FALSE(queue.Delete(21));
}

TEST(PackQueueTest, PackIsQueuedAgainAfterItLeftTheQueue) {
    TPackQueue queue(sameIgnoringAsciiCase);
    EXPECT_TRUE(queue.Addtolst(u"/p/Autumn.themepack"));
    EXPECT_FALSE(queue.Addtolst(u"/p/Autumn.themepack"));
    EXPECT_TRUE(queue.Delete(0));
    EXPECT_TRUE(queue.IsEmpty());
    EXPECT_TRUE(queue.Addtolst(u"/p/Autumn.themepack"));
}

// A consumer drains the queue from its end, as extraction runs do, while the UI thread keeps
// admitting: every admitted pack leaves exactly once and the cap always holds.
TEST(PackQueueTest, AdmissionIsAtomicWithRespectToARunningExtraction) {
    TPackQueue queue(sameIgnoringAsciiCase);
    std::atomic<bool> producing{true};
    std::atomic<size_t> largest{0};
    std::atomic<bool> sawDuplicate{false};
    std::vector<std::u16string> drained;
    std::thread consumer([&] {
        for (;;) {
            const bool more = producing;
            bool took = false;
            queue.WithLock([&](std::vector<std::u16string>& entries) {
                largest = std::max(largest.load(), entries.size());
                const std::set<std::u16string> distinct(entries.begin(), entries.end());
                if (distinct.size() != entries.size()) sawDuplicate = true;
                if (!entries.empty()) {
                    drained.push_back(entries.back());
                    entries.pop_back();
                    took = true;
                }
            });
            if (!more && !took) return;
        }
    });
    std::multiset<std::u16string> admitted;
    for (int i = 0; i < 3000; ++i) {
        // Names come round again, so a drained pack is admitted anew later.
        const std::u16string path = numberedPack("/p/", i % 50);
        if (queue.Addtolst(path)) admitted.insert(path);
    }
    producing = false;
    consumer.join();
    EXPECT_LE(largest, TPackQueue::kCapacity);
    EXPECT_FALSE(sawDuplicate);
    EXPECT_TRUE(queue.IsEmpty());
    EXPECT_EQ(std::multiset<std::u16string>(drained.begin(), drained.end()), admitted);
}

}  // namespace
