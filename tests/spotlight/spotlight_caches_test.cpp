// Where the harvest looks for Spotlight caches: below LOCALAPPDATA where it is set, else on
// the mounted file systems that can hold a Windows installation, from a mount table that the
// test writes over a fake tree (the table names each mount's type; the tree itself lies on
// whatever the scratch folder's disk is).
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>

#include "spotlight/spotlight_harvest.h"
#include "support/files.h"
#include "support/process.h"
#include "support/process_scopes.h"
#include "support/scratch_folder.h"
#include "support/spotlight_cache.h"
#include "util/utf16_text.h"

using testsupport::EnvironmentScope;
using testsupport::kSpotlightCacheBelowUser;
using testsupport::mountLine;
using testsupport::ScratchFolder;

namespace {

namespace fs = std::filesystem;

std::vector<std::string> utf8(const std::vector<std::u16string>& paths) {
    std::vector<std::string> out;
    for (const auto& path : paths) out.push_back(utf16ToUtf8(path));
    return out;
}

std::vector<std::string> cachesOf(const std::string& table) {
    EnvironmentScope noLocalAppData("LOCALAPPDATA", nullptr);
    return utf8(FindSpotlightCaches(ParseMountTable(table)));
}

TEST(FindSpotlightCaches, HarvestsEveryCacheOnEveryMountedWindowsSystem) {
    ScratchFolder scratch;
    const fs::path wsl = scratch.makeFolder("mnt/c");
    const fs::path dualBoot = scratch.makeFolder("media/ana/Windows System");
    const fs::path data = scratch.makeFolder("mnt/data");
    scratch.makeFolder("mnt/c/Users/ana/" + kSpotlightCacheBelowUser);
    scratch.makeFolder("mnt/c/Users/bob/" + kSpotlightCacheBelowUser);
    scratch.makeFolder("mnt/c/Users/Public/AppData/Local");  // a user without a cache
    scratch.writeFile("mnt/c/Users/desktop.ini");            // a file among the users
    scratch.makeFolder("media/ana/Windows System/Users/carl/" + kSpotlightCacheBelowUser);
    scratch.makeFolder("mnt/data/Music");  // a mounted disk that is no Windows system
    // The same partition mounted a second time holds no second cache.
    const fs::path bind = scratch.path() / "srv/c";
    fs::create_directories(bind.parent_path());
    fs::create_directory_symlink(wsl, bind);

    const auto caches = cachesOf(
        mountLine("proc", "/proc", "proc") + mountLine("/dev/sda3", wsl, "ntfs3") +
        mountLine("/dev/sdb1", data, "ext4") + mountLine("/dev/nvme0n1p3", dualBoot, "fuseblk") +
        mountLine("/dev/sda3", bind, "ntfs3") +
        // A mount inside the partition hides none of its users.
        mountLine("tmpfs", wsl / "Users/Public", "tmpfs") + "a broken line\n\n");

    EXPECT_EQ(caches, (std::vector<std::string>{
                          (wsl / "Users/ana" / kSpotlightCacheBelowUser).string(),
                          (wsl / "Users/bob" / kSpotlightCacheBelowUser).string(),
                          (dualBoot / "Users/carl" / kSpotlightCacheBelowUser).string()}));
}

// Each mount of the table holds a cache; only the file systems that can hold Windows are
// searched. The others are places anyone may write to (shared memory, a user's own FUSE
// mount), or that stand for something else (an overlay, a network share, the kernel's).
struct TypeCase {
    const char* type;
    bool searched;
};

class MountTypeTest : public ::testing::TestWithParam<TypeCase> {};

TEST_P(MountTypeTest, OnlyFileSystemsThatCanHoldWindowsAreSearched) {
    ScratchFolder scratch;
    const fs::path mount = scratch.makeFolder("mount");
    scratch.makeFolder("mount/Users/ana/" + kSpotlightCacheBelowUser);

    const auto caches = cachesOf(mountLine("somewhere", mount, GetParam().type));

    EXPECT_EQ(caches.size(), GetParam().searched ? 1u : 0u);
    EXPECT_EQ(MayHoldWindows(GetParam().type), GetParam().searched);
}

INSTANTIATE_TEST_SUITE_P(
    Types, MountTypeTest,
    ::testing::Values(TypeCase{"ntfs", true}, TypeCase{"ntfs3", true}, TypeCase{"fuseblk", true},
                      TypeCase{"vfat", true}, TypeCase{"exfat", true}, TypeCase{"9p", true},
                      TypeCase{"drvfs", true}, TypeCase{"tmpfs", false}, TypeCase{"overlay", false},
                      TypeCase{"proc", false}, TypeCase{"sysfs", false},
                      TypeCase{"devtmpfs", false}, TypeCase{"ext4", false},
                      TypeCase{"btrfs", false}, TypeCase{"nfs4", false}, TypeCase{"cifs", false},
                      TypeCase{"smb3", false}, TypeCase{"fuse", false},
                      TypeCase{"fuse.sshfs", false}, TypeCase{"fuse.gvfsd-fuse", false},
                      TypeCase{"NTFS", false}, TypeCase{"", false}),
    [](const auto& info) {
        std::string name = *info.param.type ? info.param.type : "empty";
        for (char& c : name) {
            if (!isalnum(static_cast<unsigned char>(c))) c = '_';
        }
        return name;
    });

// A trusted mount whose way to a cache passes through a link, or that a later mount hides:
// the folder reached is not on that Windows system, so it is not searched.
struct WayCase {
    const char* name;
    // Lays out the tree below `mount` (a folder named in the table as NTFS) beside `elsewhere`
    // (a folder with a cache of its own, not on the mount), and answers extra table lines.
    std::function<std::string(const fs::path& mount, const fs::path& elsewhere)> make;
};

class CacheWayTest : public ::testing::TestWithParam<WayCase> {};

TEST_P(CacheWayTest, LeadsNowhereElse) {
    ScratchFolder scratch;
    const fs::path mount = scratch.makeFolder("mnt/c");
    const fs::path elsewhere = scratch.makeFolder("elsewhere");
    scratch.makeFolder("elsewhere/Users/eve/" + kSpotlightCacheBelowUser);
    const std::string more = GetParam().make(mount, elsewhere);

    EXPECT_EQ(cachesOf(mountLine("/dev/sda3", mount, "ntfs3") + more), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Ways, CacheWayTest,
    ::testing::Values(
        WayCase{"UsersFolderIsALink",
                [](const fs::path& mount, const fs::path& elsewhere) {
                    fs::create_directory_symlink(elsewhere / "Users", mount / "Users");
                    return std::string();
                }},
        WayCase{"UserFolderIsALink",
                [](const fs::path& mount, const fs::path& elsewhere) {
                    fs::create_directories(mount / "Users");
                    fs::create_directory_symlink(elsewhere / "Users/eve", mount / "Users/ana");
                    return std::string();
                }},
        WayCase{"AssetsFolderIsALink",
                [](const fs::path& mount, const fs::path& elsewhere) {
                    const fs::path cache = mount / "Users/ana" / kSpotlightCacheBelowUser;
                    fs::create_directories(cache.parent_path());
                    fs::create_directory_symlink(elsewhere / "Users/eve" / kSpotlightCacheBelowUser,
                                                 cache);
                    return std::string();
                }},
        WayCase{"HiddenByALaterMountAtItsPlace",
                [](const fs::path& mount, const fs::path&) {
                    fs::create_directories(mount / "Users/ana" / kSpotlightCacheBelowUser);
                    return mountLine("tmpfs", mount, "tmpfs");
                }},
        WayCase{"HiddenByALaterMountAboveIt",
                [](const fs::path& mount, const fs::path&) {
                    fs::create_directories(mount / "Users/ana" / kSpotlightCacheBelowUser);
                    return mountLine("tmpfs", mount.parent_path(), "tmpfs");
                }}),
    [](const auto& info) { return std::string(info.param.name); });

// A file system mounted inside the Windows partition (here a tmpfs on a user's folder, as a
// user may mount a FUSE file system on a folder of a partition that lets everyone write) is
// not that partition, whatever the table says of the partition itself.
TEST(FindSpotlightCaches, ACacheOnAFileSystemMountedInsideIsNotTaken) {
    if (geteuid() != 0) GTEST_SKIP() << "mounting a tmpfs needs root";
    ScratchFolder scratch;
    const fs::path wsl = scratch.makeFolder("mnt/c");
    scratch.makeFolder("mnt/c/Users/ana/" + kSpotlightCacheBelowUser);
    const fs::path inner = scratch.makeFolder("mnt/c/Users/eve");
    const std::string point = testsupport::shellQuote(inner.string());
    if (testsupport::runShell("mount -t tmpfs pelmora-test " + point + " 2>/dev/null") != 0)
        GTEST_SKIP() << "a tmpfs cannot be mounted here";
    scratch.makeFolder("mnt/c/Users/eve/" + kSpotlightCacheBelowUser);

    const auto caches = cachesOf(mountLine("/dev/sda3", wsl, "ntfs3"));
    testsupport::runShell("umount " + point);

    EXPECT_EQ(caches,
              std::vector<std::string>{(wsl / "Users/ana" / kSpotlightCacheBelowUser).string()});
}

TEST(FindSpotlightCaches, NoneWhereNoMountedSystemHasOne) {
    EXPECT_TRUE(cachesOf(mountLine("/dev/sda1", "/", "ext4")).empty());
    EXPECT_TRUE(cachesOf("").empty());
}

TEST(FindSpotlightCaches, LocalAppDataWinsOverTheMountedSystems) {
    ScratchFolder scratch;
    const fs::path wsl = scratch.makeFolder("mnt/c");
    scratch.makeFolder("mnt/c/Users/ana/" + kSpotlightCacheBelowUser);
    EnvironmentScope localAppData("LOCALAPPDATA", "/profiles/ana/AppData/Local");

    EXPECT_EQ(utf8(FindSpotlightCaches(ParseMountTable(mountLine("C:", wsl, "9p")))),
              std::vector<std::string>{"/profiles/ana/AppData/Local/Packages/"
                                       "Microsoft.Windows.ContentDeliveryManager_cw5n1h2txyewy/"
                                       "LocalState/Assets"});
}

}  // namespace
