// pelmora-extract --spotlight against what a cache, a profile or a stranger's file system can
// hold: a staging folder of the user's (or a link to their documents), links, FIFOs and
// folders inside the cache, files far beyond any picture's size, a cache planted on shared
// memory, a disk too small for the pictures, and, where the test runs as root, a real NTFS
// disk mounted through ntfs-3g, as a dual-boot machine shows its Windows partition.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>

#include "cli/spotlight_command.h"
#include "support/files.h"
#include "support/pack_fixture.h"
#include "support/process.h"
#include "support/process_scopes.h"
#include "support/scratch_folder.h"
#include "support/spotlight_cache.h"

namespace {

namespace fs = std::filesystem;
using clitest::runExtract;
using testsupport::EnvironmentScope;
using testsupport::filesUnder;
using testsupport::jpegOfWidth;
using testsupport::kSpotlightCacheBelowUser;
using testsupport::ProcessRun;
using testsupport::readFile;
using testsupport::ScratchFolder;
using testsupport::shellQuote;
using testsupport::treeState;
using testsupport::writeFile;

constexpr uintmax_t kMiB = 1024 * 1024;

// A cache below LOCALAPPDATA and a user profile, both in a scratch folder.
struct LocalHarvest {
    ScratchFolder scratch;
    fs::path local = scratch / "Local";
    fs::path cache = local /
                     "Packages/Microsoft.Windows.ContentDeliveryManager_cw5n1h2txyewy/"
                     "LocalState/Assets";
    fs::path profile = scratch / "profile";
    fs::path result = profile / "Pictures/Spotlight";

    LocalHarvest() { fs::create_directories(cache); }
    ProcessRun run() const {
        return runExtract({"--spotlight"}, scratch.path(),
                          {"LOCALAPPDATA=" + local.string(), "USERPROFILE=" + profile.string()});
    }
};

// The words of a command's output, trimmed, or empty when it failed.
std::string commandWord(const std::string& command) {
    const ProcessRun run = testsupport::runCaptured(command);
    if (run.status != 0) return {};
    std::string word = run.out;
    while (!word.empty() && (word.back() == '\n' || word.back() == ' ')) word.pop_back();
    return word;
}

bool haveTools(std::initializer_list<const char*> tools) {
    for (const char* tool : tools) {
        if (testsupport::runShell(std::string("command -v ") + tool + " >/dev/null 2>&1") != 0)
            return false;
    }
    return true;
}

// Runs `undo` when the scope ends: unmounting, detaching a loop device.
class Undo {
public:
    explicit Undo(std::function<void()> undo) : FUndo(std::move(undo)) {}
    ~Undo() {
        if (FUndo) FUndo();
    }
    Undo(const Undo&) = delete;
    Undo& operator=(const Undo&) = delete;

private:
    std::function<void()> FUndo;
};

// The largest file this process and its children may write, lowered for the life of the
// object: a harvest that copied a huge file regardless is stopped (SIGXFSZ) long before the
// disk fills.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &FOld);
        rlimit lowered = FOld;
        lowered.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &lowered);
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &FOld); }

private:
    rlimit FOld{};
};

// ----- The staging folder ----------------------------------------------------------------

// What the user already has at Pictures/Spotlight/CopyAssets, which older versions emptied.
struct StagingCase {
    const char* name;
    std::function<void(const fs::path& copyAssets, const fs::path& documents)> make;
};

class SpotlightStagingTest : public ::testing::TestWithParam<StagingCase> {};

TEST_P(SpotlightStagingTest, WhatIsThereIsLeftAlone) {
    LocalHarvest harvest;
    writeFile(harvest.cache / "landscape", jpegOfWidth(1920, 150'000));
    writeFile(harvest.cache / "portrait", jpegOfWidth(1080, 120'000));
    writeFile(harvest.cache / "other", jpegOfWidth(1366, 130'000));
    const fs::path copyAssets = harvest.result / "CopyAssets";
    const fs::path documents = harvest.profile / "Documents";
    writeFile(documents / "thesis.odt", "four years of work");
    writeFile(documents / "landscape.jpg", "a picture of the user's own");
    fs::create_directories(harvest.result);
    GetParam().make(copyAssets, documents);
    const auto stagingBefore = treeState(copyAssets);
    const auto documentsBefore = treeState(documents);

    const ProcessRun run = harvest.run();

    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(treeState(copyAssets), stagingBefore);
    EXPECT_EQ(treeState(documents), documentsBefore);
    EXPECT_EQ(readFile(harvest.result / "Horizontal/landscape.jpg"), jpegOfWidth(1920, 150'000));
    EXPECT_EQ(readFile(harvest.result / "Vertical/portrait.jpg"), jpegOfWidth(1080, 120'000));
    EXPECT_FALSE(fs::exists(fs::symlink_status(harvest.result / "other.jpg")));
}

INSTANTIATE_TEST_SUITE_P(
    Spotlight, SpotlightStagingTest,
    ::testing::Values(StagingCase{"FolderOfTheUsersFiles",
                                  [](const fs::path& copyAssets, const fs::path&) {
                                      writeFile(copyAssets / "notes.txt", "kept");
                                      writeFile(copyAssets / "landscape.jpg",
                                                "a name the harvest gives");
                                      writeFile(copyAssets / "trip/beach.jpg", "holiday");
                                  }},
                      StagingCase{"LinkToTheUsersDocuments",
                                  [](const fs::path& copyAssets, const fs::path& documents) {
                                      fs::create_directory_symlink(documents, copyAssets);
                                  }},
                      StagingCase{"File",
                                  [](const fs::path& copyAssets, const fs::path&) {
                                      writeFile(copyAssets, "a file where the folder was");
                                  }},
                      StagingCase{"LinkToNothing",
                                  [](const fs::path& copyAssets, const fs::path& documents) {
                                      fs::create_directory_symlink(documents / "gone", copyAssets);
                                  }}),
    [](const auto& info) { return std::string(info.param.name); });

// ----- What inside the cache is copied ----------------------------------------------------

// One entry of the cache; `outside` is a folder beside the cache, where a link may lead.
struct EntryCase {
    const char* name;
    std::function<void(const fs::path& cache, const fs::path& outside)> make;
    std::vector<std::string> harvested;  // below the result folder
};

class SpotlightCacheEntryTest : public ::testing::TestWithParam<EntryCase> {};

TEST_P(SpotlightCacheEntryTest, OnlyTheCachesOwnRegularFilesAreCopied) {
    LocalHarvest harvest;
    const fs::path outside = harvest.scratch / "elsewhere";
    writeFile(outside / "secret", jpegOfWidth(1920, 150'000));
    writeFile(outside / "folder/picture", jpegOfWidth(1920, 150'000));
    GetParam().make(harvest.cache, outside);
    const auto outsideBefore = treeState(outside);

    const ProcessRun run = harvest.run();

    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(filesUnder(harvest.result), GetParam().harvested);
    EXPECT_EQ(treeState(outside), outsideBefore);
}

INSTANTIATE_TEST_SUITE_P(
    Spotlight, SpotlightCacheEntryTest,
    ::testing::Values(
        EntryCase{"RegularPicture",
                  [](const fs::path& cache, const fs::path&) {
                      writeFile(cache / "real", jpegOfWidth(1920, 150'000));
                  },
                  {"Horizontal/real.jpg"}},
        EntryCase{"LinkToAPictureElsewhere",
                  [](const fs::path& cache, const fs::path& outside) {
                      fs::create_symlink(outside / "secret", cache / "linked");
                  },
                  {}},
        EntryCase{"LinkToAFolder",
                  [](const fs::path& cache, const fs::path& outside) {
                      fs::create_directory_symlink(outside / "folder", cache / "folderlink");
                  },
                  {}},
        EntryCase{"FolderInsideTheCache",
                  [](const fs::path& cache, const fs::path&) {
                      writeFile(cache / "nested/inner", jpegOfWidth(1920, 150'000));
                  },
                  {}},
        // Opening a FIFO for reading waits for a writer: a harvest that tried would hang.
        EntryCase{"Fifo",
                  [](const fs::path& cache, const fs::path&) {
                      ASSERT_EQ(mkfifo((cache / "pipe").c_str(), 0644), 0);
                      writeFile(cache / "real", jpegOfWidth(1080, 150'000));
                  },
                  {"Vertical/real.jpg"}}),
    [](const auto& info) { return std::string(info.param.name); });

// ----- The size bound ------------------------------------------------------------------------

struct SizeCase {
    const char* name;
    uintmax_t size;
    bool copied;
};

class SpotlightSizeBoundTest : public ::testing::TestWithParam<SizeCase> {};

TEST_P(SpotlightSizeBoundTest, PicturesBeyond64MBAreLeftAlone) {
    LocalHarvest harvest;
    testsupport::writeSparsePicture(harvest.cache / "huge", 1920, GetParam().size);
    writeFile(harvest.cache / "real", jpegOfWidth(1080, 150'000));
    const FileSizeLimit limit(128 * kMiB);

    const ProcessRun run = harvest.run();

    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<std::string> expected{"Vertical/real.jpg"};
    if (GetParam().copied) expected.insert(expected.begin(), "Horizontal/huge.jpg");
    EXPECT_EQ(filesUnder(harvest.result), expected);
    if (GetParam().copied) {
        EXPECT_EQ(fs::file_size(harvest.result / "Horizontal/huge.jpg"), GetParam().size);
    }
    EXPECT_TRUE(run.out.starts_with(
        harvest.cache.string() +
        (GetParam().copied ? ": 2 large files, 1 landscape, 1 portrait\n"
                           : ": 1 large file, 0 landscape, 1 portrait, 1 file over 64 MB left "
                             "alone\n")))
        << run.out;
}

INSTANTIATE_TEST_SUITE_P(Spotlight, SpotlightSizeBoundTest,
                         ::testing::Values(SizeCase{"AtTheBound", 64 * kMiB, true},
                                           SizeCase{"JustBeyondTheBound", 64 * kMiB + 1, false},
                                           SizeCase{"SparseTerabyte", 1024 * 1024 * kMiB, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// ----- Where the caches are looked for -------------------------------------------------------

bool mountedAs(const std::string& point, const std::string& type) {
    std::ifstream table("/proc/self/mounts");
    std::string device, mountPoint, fileSystem, rest;
    while (table >> device >> mountPoint >> fileSystem && std::getline(table, rest)) {
        if (mountPoint == point && fileSystem == type) return true;
    }
    return false;
}

// With LOCALAPPDATA unset, every cache of every mounted Windows system is harvested, in the
// order of the mount table, each counted on its own line; a cache on a mount that cannot hold
// Windows is not even named.
TEST(Spotlight, EveryCacheOfTheMountedWindowsSystemsIsHarvested) {
    ScratchFolder scratch;
    const fs::path wsl = scratch / "mnt/c";
    const fs::path dualBoot = scratch / "media/ana/Windows Disk";
    const fs::path shared = scratch / "dev/shm";
    const fs::path ana = wsl / "Users/ana" / kSpotlightCacheBelowUser;
    const fs::path bob = wsl / "Users/bob" / kSpotlightCacheBelowUser;
    const fs::path carl = dualBoot / "Users/carl" / kSpotlightCacheBelowUser;
    writeFile(ana / "wide1", jpegOfWidth(1920, 150'000));
    writeFile(ana / "tall1", jpegOfWidth(1080, 130'000));
    writeFile(ana / "small", jpegOfWidth(1920, 1'000));
    writeFile(bob / "other", jpegOfWidth(1366, 130'000));
    writeFile(carl / "wide2", jpegOfWidth(1920, 160'000));
    writeFile(shared / "Users/eve" / kSpotlightCacheBelowUser / "planted",
              jpegOfWidth(1920, 150'000));
    const fs::path profile = scratch / "profile";
    const fs::path result = profile / "Pictures/Spotlight";
    const std::vector<TMount> mounts =
        ParseMountTable(testsupport::mountLine("/dev/sda3", wsl, "9p") +
                        testsupport::mountLine("tmpfs", shared, "tmpfs") +
                        testsupport::mountLine("/dev/sdb2", dualBoot, "ntfs3"));
    const EnvironmentScope noLocalAppData("LOCALAPPDATA", nullptr);
    const EnvironmentScope userProfile("USERPROFILE", profile.c_str());
    TStringTextOut out;
    TStringTextOut err;

    const int status = RunSpotlightHarvest(false, out, err, mounts);

    EXPECT_EQ(status, 0) << err.str();
    EXPECT_EQ(err.str(), "");
    EXPECT_EQ(out.str(), ana.string() + ": 2 large files, 1 landscape, 1 portrait\n" +
                             bob.string() + ": 1 large file, 0 landscape, 0 portrait\n" +
                             carl.string() + ": 1 large file, 1 landscape, 0 portrait\n" +
                             (result / "Horizontal").string() + ": 2 pictures harvested\n" +
                             (result / "Vertical").string() + ": 1 picture harvested\n");
    EXPECT_EQ(filesUnder(result),
              (std::vector<std::string>{"Horizontal/wide1.jpg", "Horizontal/wide2.jpg",
                                        "Vertical/tall1.jpg"}));
    EXPECT_EQ(readFile(result / "Horizontal/wide2.jpg"), jpegOfWidth(1920, 160'000));
}

// A Windows disk can hold names no Windows program would make: what the harvest prints of
// them (the cache's path, a failed picture's) has its control characters escaped.
TEST(Spotlight, NamesFromTheDiskArePrintedEscaped) {
    ScratchFolder scratch;
    const fs::path disk = scratch / "mnt/c";
    const fs::path cache = disk / "Users/ana\x1b]0;owned\x07" / kSpotlightCacheBelowUser;
    writeFile(cache / "wide\x1b[2J", jpegOfWidth(1920, 150'000));
    const fs::path profile = scratch / "profile";
    // A folder where the picture would go makes its copy fail, and the failure name it.
    fs::create_directories(profile / "Pictures/Spotlight/Horizontal/wide\x1b[2J.jpg");
    const EnvironmentScope noLocalAppData("LOCALAPPDATA", nullptr);
    const EnvironmentScope userProfile("USERPROFILE", profile.c_str());
    TStringTextOut out;
    TStringTextOut err;

    const int status = RunSpotlightHarvest(
        false, out, err, ParseMountTable(testsupport::mountLine("C:", disk, "drvfs")));

    EXPECT_EQ(status, 1);
    EXPECT_TRUE(out.str().starts_with((disk / "Users/ana\\x1b]0;owned\\x07").string()))
        << out.str();
    EXPECT_TRUE(err.str().starts_with(
        "pelmora-extract: " +
        (profile / "Pictures/Spotlight/Horizontal/wide\\x1b[2J.jpg: ").string()))
        << err.str();
    EXPECT_EQ(out.str().find('\x1b'), std::string::npos);
    EXPECT_EQ(err.str().find('\x1b'), std::string::npos);
}

// Anyone may write to /dev/shm: a cache laid out there by another user must not reach this
// user's pictures.
TEST(Spotlight, ACachePlantedOnSharedMemoryIsNotHarvested) {
    if (!mountedAs("/dev/shm", "tmpfs")) GTEST_SKIP() << "/dev/shm is not a tmpfs mount here";
    ScratchFolder scratch;
    const fs::path users = "/dev/shm/Users";
    const bool madeUsers = fs::create_directories(users);
    const fs::path planted = users / ("pelmora-test-" + std::to_string(std::random_device{}()));
    const Undo cleanUp([&] {
        std::error_code ignored;
        fs::remove_all(planted, ignored);
        if (madeUsers) fs::remove(users, ignored);  // only when empty
    });
    writeFile(planted / kSpotlightCacheBelowUser / "planted", jpegOfWidth(1920, 150'000));
    const fs::path profile = scratch / "profile";

    const ProcessRun run = runExtract({"--spotlight"}, scratch.path(),
                                      {"-LOCALAPPDATA", "USERPROFILE=" + profile.string()});

    EXPECT_EQ(run.out.find(planted.string()), std::string::npos) << run.out;
    EXPECT_FALSE(fs::exists(profile / "Pictures/Spotlight/Horizontal/planted.jpg"));
}

// A real Windows partition as a dual-boot machine mounts it: NTFS through ntfs-3g on a block
// device, which the mount table shows as "fuseblk", below a mount point with a blank in its
// name. Two users' caches are harvested; a link in one of them is not.
TEST(Spotlight, BothCachesOfARealNtfsDiskAreHarvested) {
    if (geteuid() != 0) GTEST_SKIP() << "mounting an NTFS file system needs root";
    if (!haveTools({"mkntfs", "ntfs-3g", "losetup"}))
        GTEST_SKIP() << "mkntfs, ntfs-3g or losetup is missing (Debian: ntfs-3g, mount)";
    ScratchFolder scratch;
    const fs::path image = scratch / "windows.img";
    writeFile(image, "");
    fs::resize_file(image, 16 * kMiB);
    // It warns that Windows could not boot from a file; nobody boots from it.
    ASSERT_EQ(
        testsupport::runShell("mkntfs -F -f -q " + shellQuote(image.string()) + " >/dev/null 2>&1"),
        0);
    const std::string device = commandWord("losetup --find --show " + shellQuote(image.string()));
    if (device.empty()) GTEST_SKIP() << "no loop device can be attached here";
    const Undo detach([&] { testsupport::runShell("losetup -d " + shellQuote(device)); });
    const fs::path disk = scratch / "media/ana/Windows Disk";
    fs::create_directories(disk);
    if (testsupport::runShell("ntfs-3g " + shellQuote(device) + " " + shellQuote(disk.string()) +
                              " >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "ntfs-3g cannot mount here (no FUSE device?)";
    const Undo unmount([&] { testsupport::runShell("umount " + shellQuote(disk.string())); });
    ASSERT_TRUE(mountedAs((scratch / "media/ana/Windows\\040Disk").string(), "fuseblk"));

    const fs::path ana = disk / "Users/ana" / kSpotlightCacheBelowUser;
    const fs::path bob = disk / "Users/bob" / kSpotlightCacheBelowUser;
    writeFile(ana / "wide", jpegOfWidth(1920, 150'000));
    writeFile(ana / "tall", jpegOfWidth(1080, 130'000));
    writeFile(disk / "elsewhere/secret", jpegOfWidth(1920, 140'000));
    fs::create_symlink(disk / "elsewhere/secret", ana / "link");
    writeFile(bob / "wide2", jpegOfWidth(1920, 160'000));
    const fs::path profile = scratch / "profile";
    const fs::path result = profile / "Pictures/Spotlight";

    const ProcessRun run = runExtract({"--spotlight"}, scratch.path(),
                                      {"-LOCALAPPDATA", "USERPROFILE=" + profile.string()});

    ASSERT_EQ(run.status, 0) << run.err;
    // Another Windows system mounted on this machine would add its own lines and pictures.
    EXPECT_NE(run.out.find(ana.string() + ": 2 large files, 1 landscape, 1 portrait\n"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find(bob.string() + ": 1 large file, 1 landscape, 0 portrait\n"),
              std::string::npos)
        << run.out;
    EXPECT_EQ(readFile(result / "Horizontal/wide.jpg"), jpegOfWidth(1920, 150'000));
    EXPECT_EQ(readFile(result / "Horizontal/wide2.jpg"), jpegOfWidth(1920, 160'000));
    EXPECT_EQ(readFile(result / "Vertical/tall.jpg"), jpegOfWidth(1080, 130'000));
    EXPECT_FALSE(fs::exists(fs::symlink_status(result / "Horizontal/link.jpg")));
}

// ----- Room on the disk ----------------------------------------------------------------------

// Pictures that need more room than the disk of the result folder has fail at once, with the
// figures, and nothing of them is written.
TEST(Spotlight, ACacheThatDoesNotFitFailsBeforeWriting) {
    if (geteuid() != 0) GTEST_SKIP() << "mounting a small file system needs root";
    LocalHarvest harvest;
    writeFile(harvest.cache / "wide", jpegOfWidth(1920, 700'000));
    writeFile(harvest.cache / "tall", jpegOfWidth(1080, 700'000));
    const fs::path pictures = harvest.profile / "Pictures";
    fs::create_directories(pictures);
    if (testsupport::runShell("mount -t tmpfs -o size=1m pelmora-test " +
                              shellQuote(pictures.string()) + " 2>/dev/null") != 0)
        GTEST_SKIP() << "a tmpfs cannot be mounted here";
    const Undo unmount([&] { testsupport::runShell("umount " + shellQuote(pictures.string())); });

    const ProcessRun run = harvest.run();

    EXPECT_EQ(run.status, 1);
    const std::string reason =
        "pelmora-extract: " + harvest.cache.string() + ": not enough free space: needs 2 MB, ";
    EXPECT_EQ(run.err.substr(0, reason.size()), reason) << run.err;
    EXPECT_TRUE(run.err.ends_with(" MB free\n")) << run.err;
    EXPECT_EQ((treeState(pictures)),
              (std::map<std::string, std::string>{{".", "folder"},
                                                  {"Spotlight", "folder"},
                                                  {"Spotlight/Horizontal", "folder"},
                                                  {"Spotlight/Vertical", "folder"}}));
}

}  // namespace
