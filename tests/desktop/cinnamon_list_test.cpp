// Cinnamon's list of picture folders, edited line by line: ours added once, taken away
// alone, every line of the user's kept as it was.
#include <gtest/gtest.h>

#include "desktop/cinnamon_writer.h"

namespace {

struct ListCase {
    const char* title;
    const char* before;
    const char* listed;     // with "/p/Autumn" added
    const char* withoutIt;  // the listed one without "/p/Autumn"
};

class CinnamonListTest : public ::testing::TestWithParam<ListCase> {};

TEST_P(CinnamonListTest, AddsOnceAndTakesAwayOnlyThatLine) {
    const ListCase& c = GetParam();
    const std::string listed = WithFolderListed(c.before, "/p/Autumn");
    EXPECT_EQ(listed, c.listed);
    EXPECT_EQ(WithFolderListed(listed, "/p/Autumn"), listed) << "added once";
    EXPECT_EQ(WithoutFolder(listed, "/p/Autumn"), c.withoutIt);
}

INSTANTIATE_TEST_SUITE_P(
    Lists, CinnamonListTest,
    ::testing::Values(ListCase{"Empty", "", "/p/Autumn\n", ""},
                      ListCase{"Others", "/home/ana/Pictures\n/p/Autumn (2)\n",
                               "/home/ana/Pictures\n/p/Autumn (2)\n/p/Autumn\n",
                               "/home/ana/Pictures\n/p/Autumn (2)\n"},
                      ListCase{"NoLastLineEnd", "/home/ana/Pictures",
                               "/home/ana/Pictures\n/p/Autumn\n", "/home/ana/Pictures\n"},
                      ListCase{"AlreadyThere", "/p/Autumn\n/x\n", "/p/Autumn\n/x\n", "/x\n"},
                      ListCase{"LookAlikesStay", "/p/Autumn/\n /p/Autumn\n/p/autumn\n",
                               "/p/Autumn/\n /p/Autumn\n/p/autumn\n/p/Autumn\n",
                               "/p/Autumn/\n /p/Autumn\n/p/autumn\n"}),
    [](const auto& info) { return std::string(info.param.title); });

}  // namespace
