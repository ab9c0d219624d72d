// pelmora-pack run as a process on pictures the tests write: the pack gives every picture
// back byte for byte (to pelmora-extract and to the peer tools), its theme file gives back
// the name in any script and the settings, bad input stops it with a clear error and nothing
// left behind, and a terminal shows its progress.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>

#include "archive/components/theme_file.h"
#include "support/files.h"
#include "support/pack_fixture.h"
#include "support/picture_files.h"
#include "support/process.h"
#include "support/scratch_folder.h"
#include "util/utf16_text.h"

namespace {

namespace fs = std::filesystem;
using makertest::bmpBytes;
using makertest::jpegBytes;
using makertest::pngBytes;
using testsupport::readFile;
using testsupport::ScratchFolder;
using testsupport::shellQuote;
using testsupport::utf8Path;

testsupport::ProcessRun runPack(const std::vector<std::string>& args, const fs::path& cwd,
                                const std::vector<std::string>& environment = {},
                                const std::vector<std::string>& prefix = {}) {
    return clitest::runProgram("pelmora-pack", args, cwd, environment, prefix);
}

// Every file under the folder, hidden ones included, with its bytes.
std::map<std::string, std::string> everythingUnder(const fs::path& folder);

// The same with each file's size and a digest of its bytes in place of the bytes: short to
// print when two listings differ.
std::map<std::string, std::string> listing(const fs::path& folder) {
    std::map<std::string, std::string> files = everythingUnder(folder);
    for (auto& [name, bytes] : files) {
        bytes = std::to_string(bytes.size()) + " bytes, digest " +
                std::to_string(std::hash<std::string>{}(bytes));
    }
    return files;
}

std::map<std::string, std::string> everythingUnder(const fs::path& folder) {
    std::map<std::string, std::string> files;
    if (!fs::exists(folder)) return files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string name = entry.path().lexically_relative(folder).string();
        files[name] = entry.is_regular_file() ? readFile(entry.path()) : "(folder)";
    }
    return files;
}

int peerTool(const std::string& command) {
    return testsupport::runShell(command + " >/dev/null 2>&1");
}

struct RoundTripCase {
    const char* compression;
    uint16_t folderCompression;  // as the cabinet's folder record holds it
};

class PackRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

// Every picture comes back byte for byte, from pelmora-extract and from the peer tools, which
// also test the pack clean; an older pack of the name is replaced.
TEST_P(PackRoundTrip, GivesEveryPictureBack) {
    ScratchFolder scratch;
    const std::map<std::string, std::string> pictures = {
        {"pics/a.jpg", jpegBytes(300000, 1)},
        {"pics/Осень.png", pngBytes(70000, 2)},
        {"pics/秋の日.JPG", jpegBytes(5000, 3)},
        {"other/a.jpg", jpegBytes(9000, 4)},  // the same name as the first: stored as "a (2).jpg"
        {"lone.bmp", bmpBytes(4000, 5)},
    };
    for (const auto& [name, bytes] : pictures) scratch.writeFile(utf8Path(name), bytes);
    scratch.writeFile("Out.deskthemepack", "an older pack");

    const auto run = runPack(
        {"-z", GetParam().compression, "-o", "Out.deskthemepack", "pics", "other", "lone.bmp"},
        scratch.path());
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");

    const fs::path pack = scratch / "Out.deskthemepack";
    const std::string bytes = readFile(pack);
    // One folder, right after the 36-byte header; its compression word 6 bytes into it.
    EXPECT_EQ(static_cast<uint8_t>(bytes.at(26)), 1);
    EXPECT_EQ(static_cast<uint8_t>(bytes.at(42)) | static_cast<uint8_t>(bytes.at(43)) << 8,
              GetParam().folderCompression);
    const std::string quoted = shellQuote(pack.string());
    EXPECT_EQ(peerTool("cabextract -t " + quoted), 0);
    EXPECT_EQ(peerTool("7zz t " + quoted), 0);

    const std::map<std::string, std::string> stored = {
        {"a.jpg", pictures.at("pics/a.jpg")},
        {"Осень.png", pictures.at("pics/Осень.png")},
        {"秋の日.JPG", pictures.at("pics/秋の日.JPG")},
        {"a (2).jpg", pictures.at("other/a.jpg")},
        {"lone.bmp", pictures.at("lone.bmp")},
    };
    const auto extract =
        clitest::runExtract({"-q", "-a", "-d", "ours", "Out.deskthemepack"}, scratch.path());
    ASSERT_EQ(extract.status, 0) << extract.err;
    const auto ours = everythingUnder(scratch / "ours" / "Out");
    ASSERT_EQ(
        peerTool("cabextract -q -d " + shellQuote((scratch / "peer").string()) + " " + quoted), 0);
    const auto peer = everythingUnder(scratch / "peer" / "DesktopBackground");
    for (const auto& [name, bytes] : stored) {
        ASSERT_TRUE(ours.contains(name)) << name;
        EXPECT_EQ(ours.at(name), bytes) << name;
        ASSERT_TRUE(peer.contains(name)) << name;
        EXPECT_EQ(peer.at(name), bytes) << name;
    }
    // The pictures and the theme file, nothing else.
    EXPECT_EQ(ours.size(), stored.size() + 1);
    EXPECT_TRUE(ours.contains("Out.theme"));
    // Beside the pack nothing was left but what the test wrote and read.
    for (const auto& entry : fs::directory_iterator(scratch.path())) {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(name == "pics" || name == "other" || name == "lone.bmp" || name == "ours" ||
                    name == "peer" || name == "Out.deskthemepack")
            << name;
    }
}

INSTANTIATE_TEST_SUITE_P(Compressions, PackRoundTrip,
                         // With a BMP among the pictures auto compresses: LZX:21.
                         ::testing::Values(RoundTripCase{"auto", 0x1503},
                                           RoundTripCase{"lzx", 0x1503},
                                           RoundTripCase{"mszip", 0x0001},
                                           RoundTripCase{"none", 0x0000}),
                         [](const auto& info) { return std::string(info.param.compression); });

struct ThemeCase {
    const char* title;
    std::vector<std::string> options;
    size_t pictures;
    std::string name;       // the theme's name expected back
    std::string themeFile;  // the theme file's name in the pack
    TWallpaperPlacement placement = TWallpaperPlacement::wpFill;
    std::optional<uint32_t> interval{};  // none: no slideshow
    bool shuffle = false;
    std::optional<TRgbColor> background{};
};

class PackTheme : public ::testing::TestWithParam<ThemeCase> {};

// The theme file, read back by our reader, says what the command line asked for.
TEST_P(PackTheme, ReadsBackAsAsked) {
    const ThemeCase& c = GetParam();
    ScratchFolder scratch;
    for (size_t i = 0; i < c.pictures; ++i) {
        scratch.writeFile("pics/p" + std::to_string(i) + ".jpg",
                          jpegBytes(3000, static_cast<uint32_t>(i)));
    }
    std::vector<std::string> args = c.options;
    args.push_back("pics");
    const auto run = runPack(args, scratch.path());
    ASSERT_EQ(run.status, 0) << run.err;
    fs::path pack;
    for (const auto& entry : fs::directory_iterator(scratch.path())) {
        if (entry.path().extension() == ".deskthemepack") pack = entry.path();
    }
    ASSERT_FALSE(pack.empty()) << run.out;
    ASSERT_EQ(clitest::runExtract({"-q", "-m", "*.theme", "-d", "x", pack.string()}, scratch.path())
                  .status,
              0);
    const fs::path themeFile = scratch / "x" / pack.stem() / utf8Path(c.themeFile);
    ASSERT_TRUE(fs::exists(themeFile)) << themeFile;
    const TThemeFile theme = ReadThemeFile(readFile(themeFile));
    EXPECT_EQ(utf16ToUtf8(theme.DisplayName), c.name);
    EXPECT_EQ(utf16ToUtf8(theme.Wallpaper), "DesktopBackground\\p0.jpg");
    EXPECT_EQ(theme.Placement, c.placement);
    EXPECT_EQ(theme.Background, c.background);
    EXPECT_EQ(theme.Slideshow.Present, c.interval.has_value());
    EXPECT_EQ(theme.Slideshow.IntervalMs, c.interval);
    EXPECT_EQ(theme.Slideshow.Shuffle, c.shuffle);
    EXPECT_EQ(utf16ToUtf8(theme.Slideshow.ImagesRootPath), c.interval ? "DesktopBackground" : "");
}

INSTANTIATE_TEST_SUITE_P(
    Themes, PackTheme,
    ::testing::Values(
        ThemeCase{.title = "Latin",
                  .options = {"--name", "Autumn Walk", "--interval", "90s", "--shuffle",
                              "--position", "fit", "--colour", "0,99,177"},
                  .pictures = 3,
                  .name = "Autumn Walk",
                  .themeFile = "Autumn Walk.theme",
                  .placement = TWallpaperPlacement::wpFit,
                  .interval = 90000,
                  .shuffle = true,
                  .background = TRgbColor{0, 99, 177}},
        ThemeCase{.title = "CyrillicFromTheOutput",
                  .options = {"-o", "Осень.deskthemepack"},
                  .pictures = 2,
                  .name = "Осень",
                  .themeFile = "Осень.theme",
                  .interval = 1800000},
        ThemeCase{.title = "Cjk",
                  .options = {"--name", "秋の日: 紅葉", "--interval", "2h", "--position", "tile"},
                  .pictures = 2,
                  .name = "秋の日: 紅葉",
                  .themeFile = "秋の日_ 紅葉.theme",
                  .placement = TWallpaperPlacement::wpTile,
                  .interval = 7200000},
        ThemeCase{.title = "OnePictureNoSlideshow",
                  .options = {"--name", "Still", "--position", "centre"},
                  .pictures = 1,
                  .name = "Still",
                  .themeFile = "Still.theme",
                  .placement = TWallpaperPlacement::wpCenter}),
    [](const auto& info) { return std::string(info.param.title); });

// A small file system mounted for one test, when the tests run as root; unmounted after.
class SmallFileSystem {
public:
    explicit SmallFileSystem(const fs::path& where) : FWhere(where) {
        fs::create_directories(where);
        FMounted = ::geteuid() == 0 &&
                   ::mount("tmpfs", where.c_str(), "tmpfs", 0, "size=64k,mode=0777") == 0;
    }
    ~SmallFileSystem() {
        if (FMounted) ::umount2(FWhere.c_str(), MNT_DETACH);
    }
    bool Mounted() const { return FMounted; }

private:
    fs::path FWhere;
    bool FMounted = false;
};

// Whether text is the pattern, in which "SCRATCH" stands for the folder and "..." for any
// text (a temporary file's random name).
bool matches(const std::string& text, std::string pattern, const fs::path& folder) {
    for (size_t at; (at = pattern.find("SCRATCH")) != std::string::npos;)
        pattern.replace(at, 7, folder.string());
    size_t from = 0;
    size_t start = 0;
    for (size_t gap; (gap = pattern.find("...", start)) != std::string::npos; start = gap + 3) {
        const std::string piece = pattern.substr(start, gap - start);
        const size_t found = text.find(piece, from);
        if (found == std::string::npos || (start == 0 && found != 0)) return false;
        from = found + piece.size();
    }
    const std::string last = pattern.substr(start);
    if (start == 0) return text == last;
    return text.size() >= from + last.size() && text.ends_with(last);
}

struct BadInputCase {
    const char* title;
    // Prepares the scratch folder and answers the arguments after "-o OUT".
    std::function<std::vector<std::string>(const ScratchFolder&)> prepare;
    std::string output;           // relative to the scratch folder
    std::string error;            // what standard error says, after "pelmora-pack: "
    bool asUser = false;          // permissions do not stop root: run as nobody then
    bool smallTarget = false;     // the pack's folder is a 64 KB file system
    bool smallTemporary = false;  // the temporary folder is one
};

class PackBadInput : public ::testing::TestWithParam<BadInputCase> {};

// Each ends with one clear line and status 1; an older pack stays as it was, and nothing else
// is left behind, beside the pack or in the temporary folder.
TEST_P(PackBadInput, FailsClearlyAndLeavesNothing) {
    const BadInputCase& c = GetParam();
    ScratchFolder scratch;
    fs::permissions(scratch.path(), fs::perms::all);
    scratch.writeFile("pics/a.jpg", jpegBytes(200000, 1));
    scratch.writeFile("pics/b.png", pngBytes(60000, 2));
    fs::create_directory(scratch / "tmp");
    fs::permissions(scratch / "tmp", fs::perms::all);
    std::optional<SmallFileSystem> small;
    if (c.smallTarget || c.smallTemporary) {
        small.emplace(scratch / (c.smallTarget ? "small" : "tmp"));
        if (!small->Mounted()) GTEST_SKIP() << "mounting a small file system needs root";
    }
    if (c.smallTarget || fs::exists(scratch / fs::path(c.output).parent_path())) {
        scratch.writeFile(c.output, "an older pack");
    }
    std::vector<std::string> args = {"-o", c.output};
    for (const std::string& arg : c.prepare(scratch)) args.push_back(arg);
    const auto before = listing(scratch.path());

    std::vector<std::string> prefix;
    if (c.asUser && ::geteuid() == 0) {
        prefix = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
    }
    const auto run =
        runPack(args, scratch.path(), {"TMPDIR=" + (scratch / "tmp").string()}, prefix);

    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(matches(run.err, "pelmora-pack: " + c.error + "\n", scratch.path()))
        << run.err << "does not match\n"
        << c.error;
    EXPECT_EQ(listing(scratch.path()), before);
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, PackBadInput,
    ::testing::Values(
        BadInputCase{"MissingPicture",
                     [](const ScratchFolder&) {
                         return std::vector<std::string>{"pics", "gone.jpg"};
                     },
                     "Old.deskthemepack", "gone.jpg: no such file or folder"},
        BadInputCase{"NotAPicture",
                     [](const ScratchFolder& s) {
                         s.writeFile("notes.jpg", "a text with a picture's name");
                         return std::vector<std::string>{"pics", "notes.jpg"};
                     },
                     "Old.deskthemepack",
                     "notes.jpg: not a picture Windows shows as a background (a JPEG, PNG or BMP "
                     "file)"},
        BadInputCase{"UnreadableFolder",
                     [](const ScratchFolder& s) {
                         s.writeFile("locked/c.jpg", jpegBytes(1000, 3));
                         fs::permissions(s / "locked", fs::perms::none);
                         return std::vector<std::string>{"pics", "locked"};
                     },
                     "Old.deskthemepack", "locked: cannot read the folder: Permission denied",
                     true},
        BadInputCase{"NoSuchOutputFolder",
                     [](const ScratchFolder&) { return std::vector<std::string>{"pics"}; },
                     "nowhere/Old.deskthemepack",
                     "nowhere/Old.deskthemepack: the folder SCRATCH/nowhere does not exist"},
        BadInputCase{"FullDisk",
                     [](const ScratchFolder&) { return std::vector<std::string>{"pics"}; },
                     "small/Old.deskthemepack",
                     "small/Old.deskthemepack: Cannot write file "
                     "\"SCRATCH/small/Old.deskthemepack\". No space left on device",
                     false, true},
        BadInputCase{"FullTemporaryFolder",
                     [](const ScratchFolder&) { return std::vector<std::string>{"pics"}; },
                     "Old.deskthemepack",
                     // Whether the temporary folder fills up while the theme file is written,
                     // while a picture is added or when the pack is written out, the file and
                     // the reason are named.
                     "Old.deskthemepack: ...Cannot write file \"SCRATCH/tmp/...\". No space "
                     "left on device",
                     false, false, true}),
    [](const auto& info) { return std::string(info.param.title); });

// In a terminal the bar runs on standard error and is wiped at the end; -q draws none.
TEST(PackOnTerminal, ShowsProgressAndWipesIt) {
    ScratchFolder scratch;
    for (int i = 0; i < 4; ++i) {
        scratch.writeFile("pics/p" + std::to_string(i) + ".jpg", jpegBytes(200000, i));
    }
    const std::string wipe = "\r\x1b[K";
    const auto shown = clitest::runProgramOnTerminal(
        "pelmora-pack", {"-o", "P.deskthemepack", "pics"}, scratch.path());
    EXPECT_EQ(shown.status, 0) << shown.err;
    EXPECT_NE(shown.err.find(wipe + "P.deskthemepack ["), std::string::npos) << shown.err;
    EXPECT_NE(shown.err.find("] 100%"), std::string::npos) << shown.err;
    EXPECT_TRUE(shown.err.ends_with(wipe)) << shown.err;
    EXPECT_TRUE(shown.out.starts_with("P.deskthemepack: 4 pictures as the theme \"P\", "))
        << shown.out;

    const auto quiet = clitest::runProgramOnTerminal(
        "pelmora-pack", {"-q", "-o", "Q.deskthemepack", "pics"}, scratch.path());
    EXPECT_EQ(quiet.status, 0) << quiet.err;
    EXPECT_EQ(quiet.err, "");
    EXPECT_EQ(quiet.out, "");
}

}  // namespace
