// The mount table as the system writes it (/proc/self/mounts): which mount point and type
// each line gives, with the table's escapes undone and broken lines left out.
#include "spotlight/mount_table.h"

#include <gtest/gtest.h>

namespace {

struct TableCase {
    const char* name;
    std::string text;
    std::vector<std::pair<std::string, std::string>> mounts;  // mount point, type
};

class MountTableTest : public ::testing::TestWithParam<TableCase> {};

TEST_P(MountTableTest, GivesEachMountPointAndType) {
    std::vector<std::pair<std::string, std::string>> mounts;
    for (const TMount& mount : ParseMountTable(GetParam().text)) {
        mounts.emplace_back(mount.Point.string(), mount.Type);
    }
    EXPECT_EQ(mounts, GetParam().mounts);
}

INSTANTIATE_TEST_SUITE_P(
    Tables, MountTableTest,
    ::testing::Values(TableCase{"OneLinePerMountInOrder",
                                "/dev/sda2 / ext4 rw,relatime 0 0\n"
                                "/dev/sda3 /mnt/c ntfs3 rw,uid=1000 0 0\n"
                                "C:\\134 /mnt/d 9p rw,aname=drvfs;path=C:\\134 0 0\n",
                                {{"/", "ext4"}, {"/mnt/c", "ntfs3"}, {"/mnt/d", "9p"}}},
                      TableCase{"BlankInAMountPoint",
                                "/dev/sdb1 /media/ana/Windows\\040System fuseblk rw 0 0\n",
                                {{"/media/ana/Windows System", "fuseblk"}}},
                      TableCase{"TabNewlineAndBackslashInAMountPoint",
                                "/dev/sdb1 /mnt/a\\011b\\012c\\134d vfat rw 0 0\n",
                                {{"/mnt/a\tb\nc\\d", "vfat"}}},
                      TableCase{"EscapesThatAreNotThreeOctalDigitsStayAsWritten",
                                "x /mnt/a\\04 exfat rw 0 0\nx /mnt/b\\400\\9z exfat rw 0 0\n",
                                {{"/mnt/a\\04", "exfat"}, {"/mnt/b\\400\\9z", "exfat"}}},
                      TableCase{"RunsOfBlanksAndTabsSeparateFields",
                                "none   /dev/shm\ttmpfs  rw 0 0\n",
                                {{"/dev/shm", "tmpfs"}}},
                      TableCase{"LinesOfFewerThanThreeFieldsAreLeftOut",
                                "\n   \nbroken\n/dev/sda1 /boot\n/dev/sda3 /mnt/c ntfs\n",
                                {{"/mnt/c", "ntfs"}}},
                      TableCase{"LastLineWithoutANewline",
                                "/dev/sda3 /mnt/c ntfs3 rw 0 0",
                                {{"/mnt/c", "ntfs3"}}},
                      TableCase{"Empty", "", {}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
