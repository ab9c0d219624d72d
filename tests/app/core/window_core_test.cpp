// The window's core as a view drives it, without any toolkit: the menu's commands and the link
// reach their services, a drop is queued in order and starts one run, the run's reports reach
// the view's thread through its wake-up and leave the states the window shows, and closing
// during a run leaves only whole members.
#include "app/core/window_core.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "app/core/system_folders.h"
#include "support/files.h"
#include "support/pack_maker.h"
#include "support/scratch_folder.h"
#include "support/window_doubles.h"
#include "util/utf16_text.h"

namespace {

using testsupport::ScratchFolder;

using windowdoubles::sameIgnoringAsciiCase;
using windowdoubles::ShellRecord;

TFormServices recording(ShellRecord& record) {
    return windowdoubles::recordingShell(record);
}

// The view's side: a wake-up only notes that reports wait, as a posted message would; the
// test's thread plays the UI thread and applies them.
struct ViewDouble {
    std::mutex lock;
    std::condition_variable woken;
    int wakeUps = 0;
    std::vector<TWindowState> shown;

    std::function<void()> wake() {
        return [this] {
            std::lock_guard guard(lock);
            ++wakeUps;
            woken.notify_all();
        };
    }
    // Serves wake-ups until the core has nothing more to show, or a minute has passed.
    bool settle(TWindowCore& core) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        for (;;) {
            int seen = 0;
            {
                std::lock_guard guard(lock);
                seen = wakeUps;
            }
            core.ApplyPostedReports([this](const TWindowState& state) { shown.push_back(state); });
            if (core.ExtractionIdle() && !core.ReportsWaiting()) return true;
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::unique_lock guard(lock);
            woken.wait_for(guard, std::chrono::milliseconds(20), [&] { return wakeUps != seen; });
        }
    }
};

struct CommandCase {
    const char* label;
    TMenuCommand command;
    std::u16string (*folder)();
};

class MenuCommandTest : public ::testing::TestWithParam<CommandCase> {};

TEST_P(MenuCommandTest, OpensItsFolder) {
    ShellRecord record;
    TWindowCore core(recording(record), sameIgnoringAsciiCase, {});
    core.Command(GetParam().command);
    EXPECT_EQ(record.folders, std::vector<std::u16string>{GetParam().folder()});
    EXPECT_TRUE(record.addresses.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Commands, MenuCommandTest,
    ::testing::Values(CommandCase{"Themes", TMenuCommand::mcThemes, ThemesFolder},
                      CommandCase{"Wallpaper", TMenuCommand::mcWallpaper, WallpaperFolder}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(WindowCoreTest, SpotlightHarvestsAndShowsItsFolder) {
    const ScratchFolder scratch;
    ShellRecord record;
    TFormServices services = recording(record);
    const std::u16string result = scratch.u16(u"Spotlight");
    services.SpotlightFolders = [&] { return TSpotlightFolders{{scratch.u16(u"cache")}, result}; };
    TWindowCore core(services, sameIgnoringAsciiCase, {});
    core.Command(TMenuCommand::mcSpotlight);
    core.SpotlightRunner().Wait();
    EXPECT_EQ(record.folders, std::vector<std::u16string>{result});
}

TEST(WindowCoreTest, LinkOpensTheGallery) {
    ShellRecord record;
    TWindowCore core(recording(record), sameIgnoringAsciiCase, {});
    core.Label1Click();
    EXPECT_EQ(record.addresses, std::vector<std::u16string>{kGalleryAddress});
    EXPECT_TRUE(record.folders.empty());
}

TEST(WindowCoreTest, GalleryLinkIsDecidedByTheClockAtCreation) {
    for (const auto& [month, shown] : {std::pair{8, false}, std::pair{9, true}}) {
        TFormServices services;
        // The 15th at noon, UTC: the same month in every time zone.
        services.LocalClock = [month] {
            return std::chrono::system_clock::time_point(std::chrono::seconds(
                month == 8 ? 1597492800 /* 2020-08-15 */ : 1600171200 /* 2020-09-15 */));
        };
        const TWindowCore core(services, sameIgnoringAsciiCase, {});
        EXPECT_EQ(core.GalleryLinkVisible(), shown) << month;
    }
}

TEST(WindowCoreTest, DropIsQueuedInOrderAndStartsOneRun) {
    ShellRecord record;
    TFormServices services = recording(record);
    services.RunExtractions = false;
    TWindowCore core(services, sameIgnoringAsciiCase, {});
    core.WMDropFiles({u"/packs/C.themepack", u"/packs/readme.txt", u"/packs/A.deskthemepack",
                      u"/packs/c.THEMEPACK"});
    EXPECT_EQ(core.PackQueue()->Items(),
              (std::vector<std::u16string>{u"/packs/C.themepack", u"/packs/A.deskthemepack"}));
}

// Two good packs and a broken one, dropped at once: the view hears of every report and ends
// on the failure label, the bar full, the broken pack named in the tooltip.
TEST(WindowCoreTest, ReportsReachTheViewAndLeaveTheWindowsState) {
    const ScratchFolder scratch;
    packmaker::makePack(scratch / "Good1.themepack", {{"g1.jpg", "1"}});
    scratch.writeFile("Broken.themepack", "not a cabinet");
    packmaker::makePack(scratch / "Good2.themepack", {{"g2.png", "2"}});
    ShellRecord record;
    ViewDouble view;
    TWindowCore core(recording(record), sameIgnoringAsciiCase, view.wake());

    core.WMDropFiles({scratch.u16(u"Good1.themepack"), scratch.u16(u"Broken.themepack"),
                      scratch.u16(u"Good2.themepack")});
    ASSERT_TRUE(view.settle(core));

    EXPECT_EQ(scratch.readFile("Good1/g1.jpg"), "1");
    EXPECT_EQ(scratch.readFile("Good2/g2.png"), "2");
    ASSERT_FALSE(view.shown.empty());
    EXPECT_GE(view.wakeUps, 1);
    const std::vector<std::string> labels = [&] {
        std::vector<std::string> out;
        for (const auto& state : view.shown) out.push_back(utf16ToUtf8(state.Label));
        return out;
    }();
    // Dropped last, Good2 goes first; Broken's failure shows while the run goes on.
    const auto failed = std::find(labels.begin(), labels.end(), "Broken... failed");
    ASSERT_NE(failed, labels.end());
    EXPECT_NE(std::find(labels.begin(), failed, "Good2...100%"), failed);
    EXPECT_NE(std::find(failed, labels.end(), "Good1...100%"), labels.end());
    EXPECT_EQ(view.shown.back(), core.State());
    EXPECT_EQ(utf16ToUtf8(core.State().Label), "Complete! 1 pack failed");
    EXPECT_EQ(core.State().Bar, 100);
    EXPECT_EQ(core.State().ToolTip,
              scratch.u16(u"Broken.themepack") + u": Invalid file - not a cabinet file");
    EXPECT_TRUE(core.PackQueue()->IsEmpty());
}

// The window closes while a pack is being extracted: the run stops short of the pack's end,
// and every file it wrote is a whole member, with no temporary file beside them.
TEST(WindowCoreTest, ClosingDuringARunLeavesOnlyWholeMembers) {
    const ScratchFolder scratch;
    constexpr int kMembers = 60;
    std::vector<packmaker::Member> members;
    for (int i = 0; i < kMembers; ++i) {
        members.push_back({"d" + std::to_string(i) + "/m" + std::to_string(i) + ".jpg",
                           packmaker::noise(40000, static_cast<uint32_t>(i))});
    }
    packmaker::makePack(scratch / "Many.themepack", members);
    auto core = std::make_unique<TWindowCore>(TFormServices{}, sameIgnoringAsciiCase, nullptr);
    // The members after the first wait until the window is being closed, so that the close
    // surely comes while the pack is in hand, whatever the machine's speed.
    std::atomic<bool> closing{false};
    core->AbCabExtractor1->SetOnConfirmProcessItem(
        [&](TComponent&, TAbArchiveItem* item, TAbProcessType, bool&) {
            if (item && item->FileName().ends_with(u"m0.jpg")) return;
            for (int waited = 0; !closing && waited < 10000; ++waited) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
    core->WMDropFiles({scratch.u16(u"Many.themepack")});
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (testsupport::filesUnder(scratch / "Many").empty() &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    closing = true;
    core->FormDestroy();

    const std::vector<std::string> files = testsupport::filesUnder(scratch / "Many");
    ASSERT_FALSE(files.empty());
    EXPECT_LT(files.size(), size_t{kMembers});
    size_t entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(scratch / "Many")) {
        (void)entry;
        ++entries;
    }
    EXPECT_EQ(entries, files.size());  // nothing but the members' files
    for (const std::string& file : files) {
        const auto member = std::find_if(members.begin(), members.end(), [&](const auto& m) {
            return m.storedName.ends_with("/" + file);
        });
        ASSERT_NE(member, members.end()) << file;
        EXPECT_TRUE(testsupport::readFile(scratch / "Many" / file) == member->content) << file;
    }
}

}  // namespace
