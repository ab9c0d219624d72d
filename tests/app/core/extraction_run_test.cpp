// The extraction run without a window: the reports it issues and their order, the walk from the
// last queued pack to the first, failed packs leaving the queue, packs whose members fail
// counting as failed, stopping, and 200 drops on the queue while one worker drains it.
#include "app/core/extraction_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <map>
#include <mutex>
#include <thread>

#include "app/core/pack_queue.h"
#include "app/core/run_worker.h"
#include "app/core/window_texts.h"
#include "archive/cab/ab_fci_fdi.h"
#include "archive/components/ab_cab_extractor.h"
#include "support/files.h"
#include "support/pack_maker.h"
#include "support/scratch_folder.h"
#include "support/window_doubles.h"
#include "util/errors.h"
#include "util/utf16_text.h"

namespace {

using packmaker::Member;
using packmaker::MemberFault;
using testsupport::ScratchFolder;
using Words = std::vector<std::string>;

// Reports as short words: "P Autumn 50" (progress), "R" (reset), "D Autumn" (done),
// "F Broken" (failed).
std::string word(const TRunReport& report) {
    const std::string name = utf16ToUtf8(report.Name);
    switch (report.Kind) {
        case TRunReport::TKind::rkProgress:
            return "P " + name + " " + std::to_string(report.Progress);
        case TRunReport::TKind::rkReset:
            return "R";
        case TRunReport::TKind::rkPackDone:
            return (report.Failed ? "F " : "D ") + name;
    }
    return {};
}

class RecordingDisplay : public IRunDisplay {
public:
    void Post(TRunReport report) override {
        std::function<void(const TRunReport&)> hook;
        {
            std::lock_guard lock(FLock);
            FReports.push_back(report);
            hook = OnPost;
        }
        if (hook) hook(report);
    }
    std::vector<TRunReport> Take() {
        std::lock_guard lock(FLock);
        return std::exchange(FReports, {});
    }
    Words TakeWords() {
        Words words;
        for (const auto& report : Take()) words.push_back(word(report));
        return words;
    }
    // Called on the run's thread after each report is recorded.
    std::function<void(const TRunReport&)> OnPost;

private:
    std::mutex FLock;
    std::vector<TRunReport> FReports;
};

using windowdoubles::sameIgnoringAsciiCase;

// A queue, an extractor and a run over them, wired like the window wires its own.
struct RunRig {
    TPackQueue queue{sameIgnoringAsciiCase};
    TAbCabExtractor extractor{nullptr};
    RecordingDisplay display;
    std::atomic<bool> stop{false};
    TExtractionRun run{queue, extractor, display, [this] { return stop.load(); }};

    RunRig() {
        extractor.SetOnArchiveProgress([this](TComponent&, uint8_t progress, bool& abort) {
            run.ArchiveProgress(progress, abort);
        });
        extractor.SetOnProcessItemFailure(
            [this](TComponent&, TAbArchiveItem* item, TAbProcessType, TAbErrorClass errorClass,
                   int32_t errorCode) { run.ProcessItemFailure(item, errorClass, errorCode); });
    }
    ~RunRig() {
        extractor.SetOnArchiveProgress({});
        extractor.SetOnProcessItemFailure({});
    }
    void admit(const std::filesystem::path& pack) { ASSERT_TRUE(queue.Addtolst(pack.u16string())); }
};

std::vector<std::string> filesIn(const std::filesystem::path& folder) {
    return testsupport::filesUnder(folder);
}

const std::vector<Member> kAutumn = {
    {"Autumn.theme", "[Theme]"},
    {"DesktopBackground/img1.jpg", "one"},
    {"DesktopBackground/img2.PNG", "two"},
    {"DesktopBackground/deeper/IMG3.JPG", "three"},
};

TEST(ExtractionRunTest, OnePackReportsInOrder) {
    const ScratchFolder scratch;
    const auto pack = scratch / "Autumn.themepack";
    packmaker::makePack(pack, kAutumn);
    RunRig rig;
    rig.admit(pack);
    rig.run.DoExtract();
    // Opening reports 100, then the reset, then one report per member and a final 100.
    const Words once{"P Autumn 100", "R",           "P Autumn 25",
                     "P Autumn 50",  "P Autumn 75", "P Autumn 100",
                     "P Autumn 100", "D Autumn"};
    EXPECT_EQ(rig.display.TakeWords(), once);
    EXPECT_EQ(filesIn(scratch / "Autumn"), (Words{"IMG3.JPG", "img1.jpg", "img2.PNG"}));
    EXPECT_EQ(rig.queue.Count(), 0u);

    // Dropped again: the archive still open from before is released first, reporting 0.
    rig.admit(pack);
    rig.run.DoExtract();
    Words again{"P Autumn 0"};
    again.insert(again.end(), once.begin(), once.end());
    EXPECT_EQ(rig.display.TakeWords(), again);
}

TEST(ExtractionRunTest, WalksFromTheLastQueuedPackToTheFirst) {
    const ScratchFolder scratch;
    RunRig rig;
    for (const std::string name : {"A", "B", "C"}) {
        const auto pack = scratch / (name + ".themepack");
        packmaker::makePack(pack, {{name + ".jpg", name}});
        rig.admit(pack);
    }
    rig.run.DoExtract();
    Words done;
    for (const auto& report : rig.display.Take()) {
        // Only the pack that leaves the queue empty says so.
        if (report.Kind == TRunReport::TKind::rkPackDone) {
            done.push_back(word(report) + (report.QueueDrained ? " drained" : ""));
        }
    }
    EXPECT_EQ(done, (Words{"D C", "D B", "D A drained"}));
    EXPECT_EQ(rig.queue.Count(), 0u);
}

// A pack's folder lies beside it, whatever dots the folders above it hold.
TEST(ExtractionRunTest, PackInAFolderWithADotGoesBesideIt) {
    const ScratchFolder scratch;
    const auto pack = scratch / "pa.cks" / "Autumn.themepack";
    packmaker::makePack(pack, {{"x.jpg", "x"}});
    RunRig rig;
    rig.admit(pack);
    rig.run.DoExtract();
    EXPECT_EQ(filesIn(scratch.path()), (Words{"pa.cks/Autumn.themepack", "pa.cks/Autumn/x.jpg"}));
}

TEST(ExtractionRunTest, PacksAdmittedDuringARunWaitForTheNext) {
    const ScratchFolder scratch;
    const auto first = scratch / "First.themepack";
    const auto late = scratch / "Late.themepack";
    packmaker::makePack(first, {{"f.jpg", "f"}});
    packmaker::makePack(late, {{"l.jpg", "l"}});
    RunRig rig;
    rig.admit(first);
    bool admitted = false;
    rig.display.OnPost = [&](const TRunReport&) {
        if (!admitted) admitted = rig.queue.Addtolst(late.u16string());
    };
    rig.run.DoExtract();
    ASSERT_TRUE(admitted);
    EXPECT_EQ(rig.queue.Items(), std::vector<std::u16string>{late.u16string()});
    EXPECT_FALSE(std::filesystem::exists(scratch / "Late"));
    rig.run.DoExtract();
    EXPECT_EQ(rig.queue.Count(), 0u);
    EXPECT_EQ(scratch.readFile("Late/l.jpg"), "l");
}

TEST(ExtractionRunTest, FailedPacksLeaveTheQueueAndTheRunGoesOn) {
    const ScratchFolder scratch;
    RunRig rig;
    const auto a = scratch / "A.themepack";
    const auto broken = scratch / "Broken.themepack";
    const auto missing = scratch / "Missing.themepack";
    const auto empty = scratch / "Empty.themepack";
    const auto c = scratch / "C.themepack";
    packmaker::makePack(a, {{"a.jpg", "a"}});
    scratch.writeFile("Broken.themepack", "plain text, not a cabinet");
    scratch.writeFile("Empty.themepack", "");
    packmaker::makePack(c, {{"c.png", "c"}});
    for (const auto& pack : {a, broken, missing, empty, c}) rig.admit(pack);

    rig.run.DoExtract();

    const auto reports = rig.display.Take();
    Words done;
    for (const auto& report : reports) {
        if (report.Kind == TRunReport::TKind::rkPackDone) done.push_back(word(report));
    }
    EXPECT_EQ(done, (Words{"D C", "F Empty", "F Missing", "F Broken", "D A"}));
    EXPECT_EQ(rig.queue.Count(), 0u);
    EXPECT_EQ(scratch.readFile("A/a.jpg"), "a");
    EXPECT_EQ(scratch.readFile("C/c.png"), "c");
    const std::vector<TPackFailure> expected{
        {empty.u16string(), u"Invalid file - not a cabinet file", {}},
        {missing.u16string(), u"File not found", {}},
        {broken.u16string(), u"Invalid file - not a cabinet file", {}},
    };
    ASSERT_TRUE(reports.back().Failures);
    EXPECT_EQ(*reports.back().Failures, expected);

    // The queue was emptied: the next run starts with a clean slate.
    rig.admit(a);
    rig.run.DoExtract();
    const auto next = rig.display.Take();
    ASSERT_TRUE(!next.empty() && next.back().Failures);
    EXPECT_TRUE(next.back().Failures->empty());
}

// Whether a failed member's reason says what went wrong for that kind of fault.
bool reasonFits(MemberFault fault, const std::u16string& reason, const std::u16string& target) {
    if (fault == MemberFault::FolderInTheWay) {
        bool fits = reason.starts_with(u"Cannot create file \"" + target);
#ifndef _WIN32
        fits = fits && reason.ends_with(systemErrorText(EISDIR));
#endif
        return fits;
    }
    return reason == FdiErrorMessage(FDIERROR_CORRUPT_CABINET) ||
           reason == FdiErrorMessage(FDIERROR_MDI_FAIL);
}

class MemberFailureTest : public ::testing::TestWithParam<packmaker::MemberFaultCase> {};

TEST_P(MemberFailureTest, MembersThatFailMakeTheirPackFail) {
    const MemberFault fault = GetParam().fault;
    const ScratchFolder scratch;
    const auto pack = scratch / "Damaged.themepack";
    const auto target = scratch / "Damaged";
    const packmaker::FailingPack made = packmaker::makeFailingPack(pack, target, fault);
    ASSERT_FALSE(made.failing.empty());
    RunRig rig;
    rig.admit(pack);

    rig.run.DoExtract();

    // The pack leaves the queue as failed, naming each member that did not come out.
    const auto reports = rig.display.Take();
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(word(reports.back()), "F Damaged");
    EXPECT_TRUE(reports.back().QueueDrained);
    EXPECT_EQ(rig.queue.Count(), 0u);
    ASSERT_TRUE(reports.back().Failures);
    ASSERT_EQ(reports.back().Failures->size(), 1u);
    const TPackFailure& failure = reports.back().Failures->front();
    EXPECT_EQ(failure.Pack, pack.u16string());
    EXPECT_EQ(failure.Message, StatusText::MembersFailed(made.failing.size()));
    Words failed;
    for (const TMemberFailure& member : failure.Members) {
        failed.push_back(utf16ToUtf8(member.Member));
        EXPECT_TRUE(reasonFits(fault, member.Message, target.u16string()))
            << utf16ToUtf8(member.Message);
    }
    EXPECT_EQ(failed, made.failing);

    // The other members came out whole, and a failed one left nothing behind.
    Words written;
    for (const Member& member : made.members) {
        if (std::find(made.failing.begin(), made.failing.end(), member.storedName) !=
            made.failing.end()) {
            continue;
        }
        written.push_back(member.storedName);
        EXPECT_EQ(testsupport::readFile(target / member.storedName), member.content);
    }
    EXPECT_EQ(filesIn(target), written);
}

INSTANTIATE_TEST_SUITE_P(Faults, MemberFailureTest, ::testing::ValuesIn(packmaker::kMemberFaults),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(ExtractionRunTest, StopAbortsThePackInHandAndKeepsItQueued) {
    const ScratchFolder scratch;
    const auto pack = scratch / "Many.themepack";
    std::vector<Member> members;
    for (int i = 0; i < 40; ++i) members.push_back({"m" + std::to_string(i) + ".jpg", "x"});
    packmaker::makePack(pack, members);
    RunRig rig;
    rig.admit(pack);
    // Shutdown begins while the fourth member is reported.
    rig.display.OnPost = [&](const TRunReport& report) {
        if (report.Kind == TRunReport::TKind::rkProgress && report.Progress == 10) rig.stop = true;
    };
    rig.run.DoExtract();
    const Words words = rig.display.TakeWords();
    ASSERT_FALSE(words.empty());
    EXPECT_EQ(words.back(), "P Many 10");
    EXPECT_EQ(rig.queue.Count(), 1u);
    EXPECT_EQ(filesIn(scratch / "Many").size(), 4u);
}

// Every entry below folder but the packs: "path/" for a folder, "path=content" for a file.
Words entriesBesideThePacks(const std::filesystem::path& folder) {
    namespace fs = std::filesystem;
    Words entries;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string relative = entry.path().lexically_relative(folder).generic_string();
        if (entry.is_directory()) {
            entries.push_back(relative + "/");
        } else if (!relative.ends_with("themepack")) {
            entries.push_back(relative + "=" + testsupport::readFile(entry.path()));
        }
    }
    std::sort(entries.begin(), entries.end());
    return entries;
}

struct PackFolderCase {
    const char* label;
    Words packs;   // admitted in this order, extracted last first
    Words before;  // the user's files, each holding "user's"
    Words after;   // what entriesBesideThePacks gives afterwards
};

// "Broken..." packs are text, "Bad..." ones hold one member whose data is damaged, the others
// img1.jpg holding the pack's own name.
const PackFolderCase kPackFolderCases[] = {
    {"NoCabinetLeavesNoFolder", {"Broken.themepack"}, {}, {}},
    {"PackThatWroteNothingLeavesNoFolder", {"Bad.themepack"}, {}, {}},
    {"NamesOfDotsStayInside",
     {"packs/.themepack", "packs/..themepack", "packs/...themepack"},
     {"img1.jpg", "packs (2)/img1.jpg"},
     {"img1.jpg=user's", "packs (2)/", "packs (2)/img1.jpg=user's", "packs/", "packs/_ (2)/",
      "packs/_ (2)/img1.jpg=packs/..themepack", "packs/_ (3)/",
      "packs/_ (3)/img1.jpg=packs/.themepack", "packs/_/", "packs/_/img1.jpg=packs/...themepack"}},
    {"OneNameTwiceBesideAUsersFolderOfTheNextNumber",
     {"Autumn.themepack", "Autumn.deskthemepack"},
     {"Autumn (2)/img1.jpg"},
     {"Autumn (2)/", "Autumn (2)/img1.jpg=user's", "Autumn (3)/",
      "Autumn (3)/img1.jpg=Autumn.themepack", "Autumn/", "Autumn/img1.jpg=Autumn.deskthemepack"}},
};

void PrintTo(const PackFolderCase& c, std::ostream* out) {
    *out << c.label;
}

class PackFolderTest : public ::testing::TestWithParam<PackFolderCase> {};

// The window hands out pack folders as the command line does: never a user's folder, never
// outside the pack's own folder, and none left behind by a pack that wrote nothing.
TEST_P(PackFolderTest, EachPackGetsAFolderOfItsOwn) {
    const PackFolderCase& c = GetParam();
    const ScratchFolder scratch;
    RunRig rig;
    for (const std::string& name : c.packs) {
        const auto pack = scratch / name;
        if (name.starts_with("Broken")) {
            scratch.writeFile(name, "plain text, not a cabinet");
        } else if (name.starts_with("Bad")) {
            packmaker::makePack(pack, {{"img1.jpg", packmaker::noise(4000, 1)}});
            packmaker::damageDataBlock(pack, 0, 100, packmaker::Checksum::LeftToFail);
        } else {
            packmaker::makePack(pack, {{"DesktopBackground/img1.jpg", name}});
        }
        rig.admit(pack);
    }
    for (const std::string& file : c.before) scratch.writeFile(file, "user's");

    rig.run.DoExtract();

    EXPECT_EQ(rig.queue.Count(), 0u);
    EXPECT_EQ(entriesBesideThePacks(scratch.path()), c.after);
}

INSTANTIATE_TEST_SUITE_P(Folders, PackFolderTest, ::testing::ValuesIn(kPackFolderCases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(ExtractionRunTest, TwoHundredDropsWhileRunsAreInFlight) {
    const ScratchFolder scratch;
    std::vector<std::filesystem::path> packs;
    for (int i = 0; i < 6; ++i) {
        const auto pack = scratch / ("P" + std::to_string(i) + ".themepack");
        packmaker::makePack(pack, {{"a.jpg", "a"}, {"b/b.png", std::string(i + 1, 'b')}});
        packs.push_back(pack);
    }
    RunRig rig;
    TRunWorker worker([&] { rig.run.DoExtract(); });
    std::map<std::string, int> admitted;
    for (int drop = 0; drop < 200; ++drop) {
        for (const auto& pack : {packs[drop % 6], packs[(drop * 5 + 1) % 6]}) {
            if (rig.queue.Addtolst(pack.u16string())) ++admitted[pack.stem().string()];
        }
        worker.Request();
        if (drop % 16 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!(worker.Idle() && rig.queue.Count() == 0) &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(worker.Idle() && rig.queue.Count() == 0);

    // Every admission was extracted exactly once, in a well-formed sequence of reports.
    std::map<std::string, int> extracted;
    std::string inHand;
    int last = -1;
    for (const auto& report : rig.display.Take()) {
        const std::string name = utf16ToUtf8(report.Name);
        switch (report.Kind) {
            case TRunReport::TKind::rkReset:
                last = 0;
                break;
            case TRunReport::TKind::rkProgress:
                if (name != inHand) {
                    inHand = name;
                } else if (last >= 0) {
                    EXPECT_GE(report.Progress, last) << name;
                    last = report.Progress;
                }
                break;
            case TRunReport::TKind::rkPackDone:
                EXPECT_FALSE(report.Failed) << name;
                EXPECT_EQ(name, inHand);
                ++extracted[name];
                last = -1;
                break;
        }
    }
    EXPECT_EQ(extracted, admitted);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(scratch.readFile("P" + std::to_string(i) + "/b.png"), std::string(i + 1, 'b'));
    }
}

}  // namespace
