// The pictures of a pack: which files count, their order, the names they get in the pack, and
// the sources that stop the pack with a clear error.
#include "maker/pack_pictures.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>  // mkfifo
#endif

#include <filesystem>
#include <functional>

#include "support/picture_files.h"
#include "support/process_scopes.h"
#include "support/scratch_folder.h"
#include "util/utf16_text.h"

namespace {

namespace fs = std::filesystem;
using makertest::bmpBytes;
using makertest::jpegBytes;
using makertest::pngBytes;
using testsupport::ScratchFolder;
using F = TPictureType;

struct NameCase {
    const char* given;
    F format;
    const char* stored;
};

class PictureFileNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(PictureFileNameTest, IsAWindowsNameWithTheFormatsExtension) {
    const NameCase& c = GetParam();
    EXPECT_EQ(utf16ToUtf8(PictureFileName(utf8ToUtf16(c.given), c.format)), c.stored);
}

INSTANTIATE_TEST_SUITE_P(
    Names, PictureFileNameTest,
    ::testing::Values(
        NameCase{"img1.jpg", F::ptJpeg, "img1.jpg"},
        NameCase{"IMG_2041.JPG", F::ptJpeg, "IMG_2041.JPG"},
        NameCase{"photo.jpeg", F::ptJpeg, "photo.jpg"},
        NameCase{"photo.JFIF", F::ptJpeg, "photo.jpg"},
        // The content decides: a PNG named .jpg is stored as a PNG.
        NameCase{"fake.jpg", F::ptPng, "fake.png"}, NameCase{"Zed.PNG", F::ptPng, "Zed.PNG"},
        NameCase{"scan", F::ptJpeg, "scan.jpg"}, NameCase{"scan.2024", F::ptJpeg, "scan.2024.jpg"},
        NameCase{"old.dib", F::ptBmp, "old.bmp"}, NameCase{"Осень.jpg", F::ptJpeg, "Осень.jpg"},
        NameCase{"a:b?c*.jpg", F::ptJpeg, "a_b_c_.jpg"},
        NameCase{"tab\there.png", F::ptPng, "tab_here.png"},
        NameCase{"con.jpg", F::ptJpeg, "_con.jpg"}, NameCase{"LPT1.png", F::ptPng, "_LPT1.png"},
        NameCase{"COM10.jpg", F::ptJpeg, "COM10.jpg"},
        NameCase{"CONIN$.jpg", F::ptJpeg, "_CONIN$.jpg"},
        NameCase{"nul .png", F::ptPng, "_nul .png"}));

struct WindowsNameCase {
    const char* given;
    const char* safe;
};

class WindowsFileNameTest : public ::testing::TestWithParam<WindowsNameCase> {};

TEST_P(WindowsFileNameTest, HoldsNothingWindowsRefuses) {
    EXPECT_EQ(utf16ToUtf8(WindowsFileName(utf8ToUtf16(GetParam().given))), GetParam().safe);
}

INSTANTIATE_TEST_SUITE_P(Names, WindowsFileNameTest,
                         ::testing::Values(WindowsNameCase{"Autumn", "Autumn"},
                                           WindowsNameCase{"a/b\\c|d\"e<f>", "a_b_c_d_e_f_"},
                                           WindowsNameCase{"..", "___"}, WindowsNameCase{" ", "__"},
                                           WindowsNameCase{"Nul", "_Nul"},
                                           WindowsNameCase{"秋の日", "秋の日"}));

struct UniqueCase {
    const char* title;
    std::vector<const char*> names;
    size_t maxBytes;
    std::vector<const char*> unique;
};

class MakeNamesUniqueTest : public ::testing::TestWithParam<UniqueCase> {};

TEST_P(MakeNamesUniqueTest, GivesEachANameOfItsOwnWithinTheLimit) {
    const UniqueCase& c = GetParam();
    std::vector<TPackPicture> pictures;
    for (const char* name : c.names) pictures.push_back({u"", utf8ToUtf16(name), F::ptJpeg, 1});
    MakeNamesUnique(pictures, c.maxBytes);
    std::vector<std::string> got;
    for (const TPackPicture& picture : pictures) got.push_back(utf16ToUtf8(picture.FileName));
    EXPECT_EQ(got, std::vector<std::string>(c.unique.begin(), c.unique.end()));
}

INSTANTIATE_TEST_SUITE_P(
    Names, MakeNamesUniqueTest,
    ::testing::Values(UniqueCase{"AllDifferent", {"a.jpg", "b.jpg"}, 237, {"a.jpg", "b.jpg"}},
                      // Windows does not tell letter cases apart, in any script.
                      UniqueCase{"LetterCase",
                                 {"a.jpg", "A.JPG", "a.jpg", "Ж.png", "ж.png"},
                                 237,
                                 {"a.jpg", "A (2).JPG", "a (3).jpg", "Ж.png", "ж (2).png"}},
                      UniqueCase{"ASuffixMeetsAName",
                                 {"a (2).jpg", "a.jpg", "a.jpg"},
                                 237,
                                 {"a (2).jpg", "a.jpg", "a (3).jpg"}},
                      UniqueCase{"CutToTheLimit",
                                 {"abcdefghij.jpg", "abcdefghij.jpg"},
                                 12,
                                 {"abcdefgh.jpg", "abcd (2).jpg"}},
                      // Never half a character: "Ж" is two bytes, "😀" four (a surrogate pair).
                      UniqueCase{
                          "CutWholeCharacters", {"ЖЖЖ.jpg", "a😀😀.jpg"}, 9, {"ЖЖ.jpg", "a😀.jpg"}}),
    [](const auto& info) { return std::string(info.param.title); });

std::vector<std::string> fileNames(const TPictureCollection& collection) {
    std::vector<std::string> names;
    for (const TPackPicture& picture : collection.Pictures) {
        names.push_back(utf16ToUtf8(picture.FileName));
    }
    return names;
}

// A folder gives its JPEG and PNG files in name order, leaving out hidden files and all
// else; a picture named on its own may be a BMP; -r adds the folders below, files first.
TEST(CollectPictures, TakesAFoldersPicturesInNameOrder) {
    ScratchFolder scratch;
    scratch.writeFile("pics/b.jpg", jpegBytes(2000, 1));
    scratch.writeFile("pics/C.png", pngBytes(3000, 2));
    scratch.writeFile("pics/a.JPG", jpegBytes(1000, 3));
    scratch.writeFile("pics/.hidden.jpg", jpegBytes(1000, 4));
    scratch.writeFile("pics/old.bmp", bmpBytes(1000, 5));
    scratch.writeFile("pics/notes.txt", "not a picture");
    scratch.writeFile("pics/below/z.jpg", jpegBytes(1000, 6));
    scratch.writeFile("pics/below/y.png", pngBytes(1000, 7));
    scratch.writeFile("lone.bmp", bmpBytes(5000, 8));

    const auto flat =
        CollectPictures({scratch.u16(u"pics"), utf8ToUtf16(scratch.file("lone.bmp"))}, false);
    EXPECT_EQ(fileNames(flat), (std::vector<std::string>{"a.JPG", "b.jpg", "C.png", "lone.bmp"}));
    ASSERT_EQ(flat.Notes.size(), 1u);
    EXPECT_EQ(flat.Notes[0].LeftOut, 2u);  // the BMP and the text
    EXPECT_EQ(flat.Pictures[1].Size, 2000);
    EXPECT_EQ(flat.Pictures[1].Format, F::ptJpeg);
    EXPECT_EQ(flat.Pictures[3].Format, F::ptBmp);

    const auto deep = CollectPictures({scratch.u16(u"pics")}, true);
    EXPECT_EQ(fileNames(deep),
              (std::vector<std::string>{"a.JPG", "b.jpg", "C.png", "y.png", "z.jpg"}));
}

#ifndef _WIN32
TEST(CollectPictures, FollowsNoLinkToAFolder) {
    ScratchFolder scratch;
    scratch.writeFile("pics/a.jpg", jpegBytes(1000, 1));
    scratch.writeFile("elsewhere/b.jpg", jpegBytes(1000, 2));
    fs::create_directory_symlink(scratch / "elsewhere", scratch / "pics" / "link");
    fs::create_directory_symlink(scratch / "pics", scratch / "pics" / "loop");
    EXPECT_EQ(fileNames(CollectPictures({scratch.u16(u"pics")}, true)),
              std::vector<std::string>{"a.jpg"});
}
#endif

struct BadSourceCase {
    const char* title;
    std::function<std::string(const ScratchFolder&)> prepare;  // answers the source
    const char* error;                                         // after "SOURCE: "
    bool asUser = false;                                       // permissions do not stop root
};

class BadSourceTest : public ::testing::TestWithParam<BadSourceCase> {};

TEST_P(BadSourceTest, StopsThePackWithAClearError) {
    const BadSourceCase& c = GetParam();
    ScratchFolder scratch;
    scratch.writeFile("good.jpg", jpegBytes(1000, 1));
    const std::string source = c.prepare(scratch);
    std::optional<testsupport::UnprivilegedScope> user;
    if (c.asUser) user.emplace();
    try {
        CollectPictures({utf8ToUtf16(scratch.file("good.jpg")), utf8ToUtf16(source)}, false);
        ADD_FAILURE() << "no error for " << source;
    } catch (const EPackError& error) {
        EXPECT_EQ(utf16ToUtf8(error.Message()), source + ": " + c.error);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sources, BadSourceTest,
    ::testing::Values(
        BadSourceCase{"Missing", [](const ScratchFolder& s) { return s.file("gone.jpg"); },
                      "no such file or folder"},
        BadSourceCase{"Text",
                      [](const ScratchFolder& s) { return s.writeFile("a.jpg", "text").string(); },
                      "not a picture Windows shows as a background (a JPEG, PNG or BMP file)"},
        BadSourceCase{"Gif",
                      [](const ScratchFolder& s) {
                          return s.writeFile("a.gif", "GIF89a" + std::string(50, '\1')).string();
                      },
                      "not a picture Windows shows as a background (a JPEG, PNG or BMP file)"},
        BadSourceCase{"FolderWithoutPictures",
                      [](const ScratchFolder& s) {
                          s.writeFile("docs/a.txt", "text");
                          s.writeFile("docs/old.bmp", bmpBytes(100, 1));
                          return s.file("docs");
                      },
                      "no JPEG or PNG picture in the folder"},
#ifndef _WIN32
        BadSourceCase{"Pipe",
                      [](const ScratchFolder& s) {
                          ::mkfifo(s.file("pipe.jpg").c_str(), 0600);
                          return s.file("pipe.jpg");
                      },
                      "not a picture: not a regular file"},
        BadSourceCase{"UnreadableFolder",
                      [](const ScratchFolder& s) {
                          s.writeFile("locked/a.jpg", jpegBytes(100, 1));
                          fs::permissions(s / "locked", fs::perms::none);
                          return s.file("locked");
                      },
                      "cannot read the folder: Permission denied", true},
#endif
        BadSourceCase{"EmptyFolder",
                      [](const ScratchFolder& s) { return s.makeFolder("empty").string(); },
                      "no JPEG or PNG picture in the folder"}),
    [](const auto& info) { return std::string(info.param.title); });

#ifndef _WIN32
// A picture that cannot be read is not taken for a file of another kind: the system's reason
// is given.
TEST(CollectPictures, SaysWhyAPictureCannotBeRead) {
    ScratchFolder scratch;
    const auto locked = scratch.writeFile("locked.jpg", jpegBytes(100, 1));
    fs::permissions(locked, fs::perms::none);
    testsupport::UnprivilegedScope user;
    try {
        CollectPictures({utf8ToUtf16(locked.string())}, false);
        ADD_FAILURE() << "no error";
    } catch (const EPackError& error) {
        EXPECT_EQ(utf16ToUtf8(error.Message()),
                  "Cannot open file \"" + locked.string() + "\". Permission denied");
    }
}
#endif

}  // namespace
