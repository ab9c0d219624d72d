// pelmora-extract -b and --forget as a user runs them: the files each desktop reads, written
// under scratch XDG_DATA_HOME / XDG_CONFIG_HOME / HOME and read back with real parsers
// (xmllint, jq); placements, colours and intervals as the README promises; one registration
// per pack whatever its theme is called; --forget and vanished pictures taking back exactly
// what -b wrote; a slideshow of several packs.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>

#include "desktop/registration_names.h"
#include "support/cabinet_maker.h"
#include "support/files.h"
#include "support/pack_fixture.h"
#include "support/parsed_files.h"
#include "support/picture_bytes.h"
#include "support/scratch_folder.h"
#include "util/utf16_text.h"

namespace {

namespace fs = std::filesystem;
using clitest::jsonValue;
using clitest::runExtract;
using clitest::wellFormedJson;
using clitest::wellFormedXml;
using clitest::xmlSystemId;
using clitest::xpath;
using clitest::xpathList;
using testsupport::CabMember;
using testsupport::filesUnder;
using testsupport::jpegHeader;
using testsupport::makeCabinet;
using testsupport::pngHeader;
using testsupport::readFile;
using testsupport::readTree;
using testsupport::ScratchFolder;
using testsupport::utf8Path;
using testsupport::writeFile;

// A picture file of the given size: a header and some filler.
std::string jpeg(int width, int height) {
    return jpegHeader(width, height) + std::string(64, '\x11');
}

// The user's per-user places in a scratch folder, and the environment that points at them.
// Paths are canonical, as the program sees its working folder.
struct UserPlaces {
    explicit UserPlaces(const ScratchFolder& scratch)
        : root(fs::canonical(scratch.path())),
          data(root / "data"),
          config(root / "config"),
          home(root / "home") {}

    // session: XDG_CURRENT_DESKTOP, unset when empty.
    std::vector<std::string> environment(const std::string& session = "") const {
        // Removals first: env takes its options before the settings.
        return {session.empty() ? "-XDG_CURRENT_DESKTOP" : "XDG_CURRENT_DESKTOP=" + session,
                "XDG_DATA_HOME=" + data.string(), "XDG_CONFIG_HOME=" + config.string(),
                "HOME=" + home.string()};
    }

    testsupport::ProcessRun run(const std::vector<std::string>& args,
                                const std::string& session = "") const {
        return runExtract(args, root, environment(session));
    }

    fs::path gnomeList(const std::string& stem) const {
        return data / "gnome-background-properties" / (stem + ".xml");
    }
    fs::path mateList(const std::string& stem) const {
        return data / "mate-background-properties" / (stem + ".xml");
    }
    fs::path package(const std::string& stem) const { return data / "wallpapers" / stem; }
    fs::path slideshow(const std::string& stem) const {
        return data / "pelmora/slideshows" / (stem + ".xml");
    }
    fs::path record(const std::string& stem) const {
        return data / "pelmora/registrations" / (stem.substr(8) + ".record");
    }
    fs::path folderList() const { return config / "cinnamon/backgrounds/user-folders.lst"; }

    // Every file under the data and config places, as "data/..." and "config/...".
    std::set<std::string> files() const {
        std::set<std::string> all;
        for (const auto& file : filesUnder(data)) all.insert("data/" + file);
        for (const auto& file : filesUnder(config)) all.insert("config/" + file);
        return all;
    }
    // Both places with every byte.
    std::map<std::string, std::vector<uint8_t>> tree() const {
        auto all = readTree(data);
        for (auto& [name, bytes] : readTree(config)) all["config/" + name] = bytes;
        return all;
    }

    fs::path root, data, config, home;
};

// "pelmora-" and the id of the registration of a pack folder.
std::string stemOf(const fs::path& folder) {
    return utf16ToUtf8(
        RegistrationFileStem(RegistrationId(folder.filename().u16string(), folder.u16string())));
}

const std::string kAutumnTheme =
    "[Theme]\r\nDisplayName=Autumn\r\n"
    "[Control Panel\\Desktop]\r\nWallpaper=%ThemeDir%DesktopBackground\\b.jpg\r\n"
    "PicturePosition=2\r\n"
    "[Control Panel\\Colors]\r\nBackground=0 99 177\r\n"
    "[Slideshow]\r\nInterval=90500\r\nImagesRootPath=%ThemeDir%DesktopBackground\r\n";

// Autumn.themepack: a slideshow of three pictures whose main one (b.jpg) is a PNG inside.
void makeAutumn(const fs::path& root) {
    makeCabinet(root / "Autumn.themepack", {{"Autumn.theme", kAutumnTheme},
                                            {"DesktopBackground/a.jpg", jpeg(1920, 1200)},
                                            {"DesktopBackground/b.jpg", pngHeader(2560, 1440)},
                                            {"DesktopBackground/c.png", jpeg(1366, 768)}});
}

struct DesktopCase {
    const char* title;
    std::vector<std::string> choice;  // --desktop LIST, or nothing
    std::string session;              // XDG_CURRENT_DESKTOP
    // What each writes: "{stem}" stands for the registration's file stem, "{id}" for its id.
    std::vector<std::string> files;
    // The lines after the extraction line: "{data}", "{config}", "{folder}" and "{stem}"
    // stand for those places.
    std::vector<std::string> lines;
};

std::string filled(std::string text, const std::map<std::string, std::string>& values) {
    for (const auto& [key, value] : values) {
        for (size_t at; (at = text.find(key)) != std::string::npos;)
            text.replace(at, key.size(), value);
    }
    return text;
}

const std::string kGnomeLine =
    "Autumn.themepack: registered as the background \"Autumn\" for GNOME in "
    "{data}/gnome-background-properties/{stem}.xml";
const std::string kMateLine =
    "Autumn.themepack: registered as the background \"Autumn\" for MATE in "
    "{data}/mate-background-properties/{stem}.xml";
const std::string kPlasmaLine =
    "Autumn.themepack: registered as the background \"Autumn\" for KDE Plasma in "
    "{data}/wallpapers/{stem}";
const std::string kCinnamonLine =
    "Autumn.themepack: registered as the background \"Autumn\" for Cinnamon in "
    "{config}/cinnamon/backgrounds/user-folders.lst";
const std::string kXfceLine =
    "Autumn.themepack: for XFCE, choose the folder {folder} in Desktop Settings";

const std::vector<std::string> kGnomeFiles{"data/gnome-background-properties/{stem}.xml",
                                           "data/pelmora/slideshows/{stem}.xml",
                                           "data/pelmora/registrations/{id}.record"};
const std::vector<std::string> kMateFiles{"data/mate-background-properties/{stem}.xml",
                                          "data/pelmora/slideshows/{stem}.xml",
                                          "data/pelmora/registrations/{id}.record"};
const std::vector<std::string> kPlasmaFiles{"data/wallpapers/{stem}/metadata.json",
                                            "data/wallpapers/{stem}/contents/images/2560x1440.png",
                                            "data/pelmora/registrations/{id}.record"};
const std::vector<std::string> kCinnamonFiles{"config/cinnamon/backgrounds/user-folders.lst",
                                              "data/pelmora/registrations/{id}.record"};

std::vector<std::string> joined(std::initializer_list<std::vector<std::string>> lists) {
    std::vector<std::string> all;
    for (const auto& list : lists) all.insert(all.end(), list.begin(), list.end());
    return all;
}

class EachDesktop : public ::testing::TestWithParam<DesktopCase> {};

TEST_P(EachDesktop, GetsItsOwnFilesReadBackByRealParsers) {
    const DesktopCase& c = GetParam();
    ScratchFolder scratch;
    const UserPlaces user(scratch);
    makeAutumn(user.root);
    std::vector<std::string> args{"-b", "-d", "walls"};
    args.insert(args.end(), c.choice.begin(), c.choice.end());
    args.push_back("Autumn.themepack");

    const auto result = user.run(args, c.session);

    ASSERT_EQ(result.status, 0) << result.err;
    const fs::path folder = user.root / "walls/Autumn";
    const std::string stem = stemOf(folder);
    const std::map<std::string, std::string> places{{"{data}", user.data.string()},
                                                    {"{config}", user.config.string()},
                                                    {"{folder}", folder.string()},
                                                    {"{stem}", stem},
                                                    {"{id}", stem.substr(8)}};
    std::string lines = "Autumn.themepack: 3 members extracted into walls/Autumn\n";
    for (const auto& line : c.lines) lines += filled(line, places) + "\n";
    EXPECT_EQ(result.out, lines);
    std::set<std::string> files;
    for (const auto& file : c.files) files.insert(filled(file, places));
    EXPECT_EQ(user.files(), files);
    const std::vector<std::string> pictures{folder / "a.jpg", folder / "b.jpg", folder / "c.png"};

    for (const fs::path& list : {user.gnomeList(stem), user.mateList(stem)}) {
        if (!fs::exists(list)) continue;
        SCOPED_TRACE(list.string());
        ASSERT_TRUE(wellFormedXml(list)) << readFile(list);
        EXPECT_EQ(xmlSystemId(list),
                  list == user.gnomeList(stem) ? "gnome-wp-list.dtd" : "mate-wp-list.dtd");
        EXPECT_EQ(xpath(list, "count(/wallpapers/wallpaper)"), "1");
        EXPECT_EQ(xpath(list, "string(//wallpaper/name)"), "Autumn");
        EXPECT_EQ(xpath(list, "string(//wallpaper/options)"), "stretched");
        EXPECT_EQ(xpath(list, "string(//wallpaper/shade_type)"), "solid");
        EXPECT_EQ(xpath(list, "string(//wallpaper/pcolor)"), "#0063b1");
        EXPECT_EQ(xpath(list, "string(//wallpaper/scolor)"), "#0063b1");
        const fs::path show = xpath(list, "string(//wallpaper/filename)");
        EXPECT_EQ(show, user.slideshow(stem));
        ASSERT_TRUE(wellFormedXml(show)) << readFile(show);
        EXPECT_EQ(xpath(show, "count(//static)"), "3");
        EXPECT_EQ(xpathList(show, "//static/file", 3), pictures);
        for (const auto& picture : pictures) EXPECT_TRUE(fs::is_regular_file(picture)) << picture;
        EXPECT_EQ(xpathList(show, "//static/duration", 3),
                  (std::vector<std::string>{"90.5", "90.5", "90.5"}));
        // Cross-fades from each picture to the next, and from the last back to the first.
        EXPECT_EQ(xpath(show, "count(//transition[@type='overlay'])"), "3");
        EXPECT_EQ(xpathList(show, "//transition/from", 3), pictures);
        EXPECT_EQ(xpathList(show, "//transition/to", 3),
                  (std::vector<std::string>{pictures[1], pictures[2], pictures[0]}));
        EXPECT_EQ(xpath(show, "string(//transition/duration)"), "2.0");
    }
    if (fs::exists(user.package(stem))) {
        const fs::path metadata = user.package(stem) / "metadata.json";
        ASSERT_TRUE(wellFormedJson(metadata)) << readFile(metadata);
        EXPECT_EQ(jsonValue(metadata, ".KPlugin.Id"), stem);
        EXPECT_EQ(jsonValue(metadata, ".KPlugin.Name"), "Autumn");
        EXPECT_EQ(jsonValue(metadata, ".KPlugin.Authors[0].Name"), "Autumn.themepack");
        // The theme's wallpaper, named by the size in its header, whatever its name says.
        EXPECT_EQ(readFile(user.package(stem) / "contents/images/2560x1440.png"),
                  readFile(folder / "b.jpg"));
    }
    if (fs::exists(user.folderList())) {
        EXPECT_EQ(readFile(user.folderList()),
                  (user.home / "Pictures").string() + "\n" + folder.string() + "\n");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Desktops, EachDesktop,
    ::testing::Values(
        DesktopCase{"Gnome", {"--desktop", "gnome"}, "", kGnomeFiles, {kGnomeLine}},
        DesktopCase{"BudgieSession", {}, "Budgie:GNOME", kGnomeFiles, {kGnomeLine}},
        DesktopCase{"Mate", {"--desktop=MATE"}, "", kMateFiles, {kMateLine}},
        DesktopCase{"Plasma", {"--desktop", "kde"}, "", kPlasmaFiles, {kPlasmaLine}},
        DesktopCase{"CinnamonSession", {}, "X-Cinnamon", kCinnamonFiles, {kCinnamonLine}},
        DesktopCase{"Xfce", {"--desktop", "xfce"}, "", {}, {kXfceLine}},
        DesktopCase{"ListBeatsSession", {"--desktop", "mate"}, "GNOME", kMateFiles, {kMateLine}},
        DesktopCase{"SessionOfNoneWeKnow",
                    {},
                    "Hyprland",
                    joined({kGnomeFiles, kMateFiles, kPlasmaFiles, kCinnamonFiles}),
                    {kGnomeLine, kMateLine, kPlasmaLine, kCinnamonLine, kXfceLine}},
        DesktopCase{"NoSession",
                    {},
                    "",
                    joined({kGnomeFiles, kMateFiles, kPlasmaFiles, kCinnamonFiles}),
                    {kGnomeLine, kMateLine, kPlasmaLine, kCinnamonLine, kXfceLine}}),
    [](const auto& info) { return std::string(info.param.title); });

struct PlacementCase {
    const char* title;
    std::string theme;
    const char* options;
    const char* color;
};

class Placements : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(Placements, AndColoursAreMappedForTheDesktops) {
    const PlacementCase& c = GetParam();
    ScratchFolder scratch;
    const UserPlaces user(scratch);
    makeCabinet(user.root / "One.themepack",
                {{"One.theme", c.theme}, {"only.jpg", jpeg(800, 600)}});

    const auto result = user.run({"-qb", "--desktop", "gnome,mate", "One.themepack"});

    ASSERT_EQ(result.status, 0) << result.err;
    const std::string stem = stemOf(user.root / "One");
    for (const fs::path& list : {user.gnomeList(stem), user.mateList(stem)}) {
        ASSERT_TRUE(wellFormedXml(list)) << readFile(list);
        EXPECT_EQ(xpath(list, "string(//wallpaper/filename)"),
                  (user.root / "One/only.jpg").string());
        EXPECT_EQ(xpath(list, "string(//wallpaper/options)"), c.options) << list;
        EXPECT_EQ(xpath(list, "string(//wallpaper/pcolor)"), c.color) << list;
        EXPECT_EQ(xpath(list, "string(//wallpaper/scolor)"), c.color) << list;
    }
    EXPECT_FALSE(fs::exists(user.data / "pelmora/slideshows")) << "one picture needs no show";
}

INSTANTIATE_TEST_SUITE_P(
    Themes, Placements,
    ::testing::Values(
        PlacementCase{"NothingSaid", "[Theme]\nDisplayName=One\n", "zoom", "#000000"},
        PlacementCase{"Fill", "[Control Panel\\Desktop]\nPicturePosition=4\n", "zoom", "#000000"},
        PlacementCase{"Fit", "[Control Panel\\Desktop]\nPicturePosition=3\n", "scaled", "#000000"},
        PlacementCase{"Stretch", "[Control Panel\\Desktop]\nPicturePosition=2\n", "stretched",
                      "#000000"},
        PlacementCase{"Centre", "[Control Panel\\Desktop]\nPicturePosition=0\n", "centered",
                      "#000000"},
        PlacementCase{"Tile", "[Control Panel\\Desktop]\nPicturePosition=1\n", "wallpaper",
                      "#000000"},
        PlacementCase{"Span", "[Control Panel\\Desktop]\nPicturePosition=5\n", "spanned",
                      "#000000"},
        PlacementCase{"OlderTile", "[Control Panel\\Desktop]\nWallpaperStyle=0\nTileWallpaper=1\n",
                      "wallpaper", "#000000"},
        PlacementCase{"OlderStretch", "[Control Panel\\Desktop]\nWallpaperStyle=2\n", "stretched",
                      "#000000"},
        PlacementCase{"Colour", "[Control Panel\\Colors]\nBackground=255 128 9\n", "zoom",
                      "#ff8009"}),
    [](const auto& info) { return std::string(info.param.title); });

struct IntervalCase {
    const char* title;
    const char* slideshow;  // the theme's [Slideshow] section
    const char* duration;   // each picture's, in the slideshow file
};

class SlideIntervals : public ::testing::TestWithParam<IntervalCase> {};

TEST_P(SlideIntervals, FollowTheThemeWithinSaneBounds) {
    ScratchFolder scratch;
    const UserPlaces user(scratch);
    makeCabinet(user.root / "Show.themepack", {{"Show.theme", GetParam().slideshow},
                                               {"a.jpg", jpeg(800, 600)},
                                               {"b.jpg", jpeg(800, 600)}});

    const auto result = user.run({"-qb", "--desktop", "gnome", "Show.themepack"});

    ASSERT_EQ(result.status, 0) << result.err;
    const fs::path show = user.slideshow(stemOf(user.root / "Show"));
    ASSERT_TRUE(wellFormedXml(show)) << readFile(show);
    EXPECT_EQ(xpathList(show, "//static/duration", 2),
              (std::vector<std::string>{GetParam().duration, GetParam().duration}));
}

INSTANTIATE_TEST_SUITE_P(
    Themes, SlideIntervals,
    ::testing::Values(IntervalCase{"NoneGivenIsHalfAnHour", "[Theme]\nDisplayName=S\n", "1800.0"},
                      IntervalCase{"ZeroIsNone", "[Slideshow]\nInterval=0\n", "1800.0"},
                      IntervalCase{"Given", "[Slideshow]\nInterval=90500\n", "90.5"},
                      // A millisecond slide beside a two-second fade: ten seconds at least.
                      IntervalCase{"TooShort", "[Slideshow]\nInterval=1\n", "10.0"},
                      IntervalCase{"JustLongEnough", "[Slideshow]\nInterval=10000\n", "10.0"}),
    [](const auto& info) { return std::string(info.param.title); });

TEST(Backgrounds, ALaterRunReplacesItsOwnFilesAndNothingElse) {
    ScratchFolder scratch;
    const UserPlaces user(scratch);
    // The user's own: a background, a wallpaper package, a folder in Cinnamon's list.
    writeFile(user.data / "gnome-background-properties/mine.xml", "<wallpapers/>");
    writeFile(user.data / "wallpapers/MyWall/metadata.json", "{}");
    writeFile(user.folderList(), "/home/ana/Pictures\n");
    makeAutumn(user.root);
    ASSERT_EQ(user.run({"-qb", "-d", "walls", "Autumn.themepack"}).status, 0);
    const std::set<std::string> firstFiles = user.files();

    // The same pack, changed: another name, placement, colour, interval and wallpaper.
    makeCabinet(user.root / "Autumn.themepack",
                {{"Autumn.theme",
                  "[Theme]\nDisplayName=Fall\n[Control Panel\\Desktop]\nWallpaper=a.jpg\n"
                  "PicturePosition=0\n[Control Panel\\Colors]\nBackground=1 2 3\n"
                  "[Slideshow]\nInterval=60000\n"},
                 {"a.jpg", jpeg(1024, 768)},
                 {"b.jpg", jpeg(800, 600)}});
    const auto result = user.run({"-b", "-d", "walls", "Autumn.themepack"});

    ASSERT_EQ(result.status, 0) << result.err;
    const fs::path folder = user.root / "walls/Autumn";
    const std::string stem = stemOf(folder);
    std::set<std::string> files = firstFiles;
    files.erase("data/wallpapers/" + stem + "/contents/images/2560x1440.png");
    files.insert("data/wallpapers/" + stem + "/contents/images/1024x768.jpg");
    EXPECT_EQ(user.files(), files);
    for (const fs::path& list : {user.gnomeList(stem), user.mateList(stem)}) {
        EXPECT_EQ(xpath(list, "string(//wallpaper/name)"), "Fall");
        EXPECT_EQ(xpath(list, "string(//wallpaper/options)"), "centered");
        EXPECT_EQ(xpath(list, "string(//wallpaper/pcolor)"), "#010203");
    }
    EXPECT_EQ(xpath(user.slideshow(stem), "count(//static)"), "2");
    EXPECT_EQ(xpathList(user.slideshow(stem), "//static/duration", 2),
              (std::vector<std::string>{"60.0", "60.0"}));
    EXPECT_EQ(jsonValue(user.package(stem) / "metadata.json", ".KPlugin.Name"), "Fall");
    EXPECT_EQ(readFile(user.folderList()), "/home/ana/Pictures\n" + folder.string() + "\n");
    EXPECT_EQ(readFile(user.data / "gnome-background-properties/mine.xml"), "<wallpapers/>");
    EXPECT_EQ(readFile(user.data / "wallpapers/MyWall/metadata.json"), "{}");
}

TEST(Backgrounds, ForgetTakesBackExactlyWhatWasRegistered) {
    ScratchFolder scratch;
    const UserPlaces user(scratch);
    writeFile(user.data / "gnome-background-properties/mine.xml", "<wallpapers/>");
    writeFile(user.data / "mate-background-properties/mine.xml", "<wallpapers/>");
    writeFile(user.data / "wallpapers/MyWall/metadata.json", "{}");
    writeFile(user.data / "wallpapers/MyWall/contents/images/1920x1080.jpg", "mine");
    writeFile(user.folderList(), "/home/ana/Pictures\n/home/ana/Walls");  // no last line end
    const auto usersOwn = user.tree();
    makeAutumn(user.root);
    makeCabinet(user.root / "Winter.themepack",
                {{"w.jpg", jpeg(640, 480)}, {"x.jpg", jpeg(640, 480)}});
    ASSERT_EQ(user.run({"-qb", "-d", "walls", "Autumn.themepack", "Winter.themepack"}).status, 0);
    const std::string autumn = stemOf(user.root / "walls/Autumn");
    const std::string winter = stemOf(user.root / "walls/Winter");
    const auto bothRegistered = user.files();

    // By the pack's path, however it is spelled.
    const auto result = user.run({"--forget", "./walls/../Autumn.themepack"});

    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out,
              "./walls/../Autumn.themepack: the background \"Autumn\" is registered no more\n");
    std::set<std::string> left;
    for (const auto& file : bothRegistered) {
        if (file.find(autumn.substr(8)) == std::string::npos) left.insert(file);
    }
    EXPECT_EQ(user.files(), left);
    EXPECT_EQ(readFile(user.folderList()), "/home/ana/Pictures\n/home/ana/Walls\n" +
                                               (user.root / "walls/Winter").string() + "\n");
    EXPECT_TRUE(fs::exists(user.gnomeList(winter)));

    // By the folder it was extracted into; then nothing of ours is left, all of the user's is.
    ASSERT_EQ(user.run({"-q", "--forget", "walls/Winter"}).status, 0);
    auto expected = usersOwn;
    expected["config/cinnamon/backgrounds/user-folders.lst"] =
        testsupport::readBytes(user.folderList());
    EXPECT_EQ(readFile(user.folderList()), "/home/ana/Pictures\n/home/ana/Walls\n")
        << "the user's lines stay, the missing line end made good";
    EXPECT_EQ(user.tree(), expected);
    EXPECT_FALSE(fs::exists(user.data / "pelmora"));
    EXPECT_EQ(filesUnder(user.root / "walls/Autumn"),
              (std::vector<std::string>{"a.jpg", "b.jpg", "c.png"}))
        << "the pictures are the user's now";

    const auto again = user.run({"--forget", "Autumn.themepack"});
    EXPECT_EQ(again.status, 1);
    EXPECT_EQ(again.err,
              "pelmora-extract: Autumn.themepack: no background is registered for this pack\n");
}

struct VanishedCase {
    const char* title;
    std::vector<std::string> args;  // a run that is not about Autumn
};

class VanishedPictures : public ::testing::TestWithParam<VanishedCase> {};

TEST_P(VanishedPictures, TakeTheirRegistrationAlong) {
    ScratchFolder scratch;
    const UserPlaces user(scratch);
    makeAutumn(user.root);
    makeCabinet(user.root / "Winter.themepack", {{"w.jpg", jpeg(640, 480)}});
    makeCabinet(user.root / "Spring.themepack", {{"s.jpg", jpeg(640, 480)}});
    ASSERT_EQ(
        user.run({"-qb", "-d", "walls", "Autumn.themepack", "Winter.themepack", "Spring.themepack"})
            .status,
        0);
    const std::string autumn = stemOf(user.root / "walls/Autumn");
    fs::remove_all(user.root / "walls/Autumn");

    const auto result = user.run(GetParam().args);

    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.out.find("pelmora-extract: the background \"Autumn\" is registered no more: "
                              "its pictures are gone\n"),
              std::string::npos)
        << result.out;
    for (const auto& file : user.files()) {
        EXPECT_EQ(file.find(autumn.substr(8)), std::string::npos) << file;
    }
    EXPECT_EQ(readFile(user.folderList()).find("walls/Autumn"), std::string::npos);
    EXPECT_TRUE(fs::exists(user.gnomeList(stemOf(user.root / "walls/Winter"))));
}

INSTANTIATE_TEST_SUITE_P(Runs, VanishedPictures,
                         ::testing::Values(VanishedCase{"AnotherRegistration",
                                                        {"-b", "-d", "walls", "Spring.themepack"}},
                                           VanishedCase{"ForgettingAnother",
                                                        {"--forget", "Spring.themepack"}}),
                         [](const auto& info) { return std::string(info.param.title); });

TEST(Backgrounds, SlideshowOfThreePacksInCommandLineOrder) {
    ScratchFolder scratch;
    const UserPlaces user(scratch);
    makeCabinet(user.root / "A.themepack", {{"A.theme",
                                             "[Control Panel\\Desktop]\nPicturePosition=3\n"
                                             "[Control Panel\\Colors]\nBackground=9 9 9\n"
                                             "[Slideshow]\nInterval=60000\n"},
                                            {"a1.jpg", jpeg(800, 600)},
                                            {"a2.jpg", jpeg(800, 600)}});
    makeCabinet(user.root / "B.themepack", {{"b1.jpg", jpeg(800, 600)}});
    makeCabinet(user.root / "C.themepack", {{"C.theme", "[Slideshow]\nInterval=1\n"},
                                            {"c1.jpg", jpeg(800, 600)},
                                            {"c2.jpg", jpeg(800, 600)}});

    const auto result =
        user.run({"-b", "--slideshow", "Seasons & <more>", "--desktop", "gnome,mate,kde", "-d",
                  "walls", "C.themepack", "A.themepack", "B.themepack"});

    ASSERT_EQ(result.status, 0) << result.err;
    const std::string show = utf16ToUtf8(RegistrationFileStem(
        RegistrationId(u"slideshow-Seasons & <more>", u"slideshow:Seasons & <more>")));
    const fs::path walls = user.root / "walls";
    EXPECT_NE(result.out.find("slideshow \"Seasons & <more>\" of 3 packs: registered as the "
                              "background \"Seasons & <more>\" for GNOME in " +
                              user.gnomeList(show).string() + "\n"),
              std::string::npos)
        << result.out;
    // One entry in each list, the show; Plasma gets each pack as a package of its own.
    EXPECT_EQ(filesUnder(user.data / "gnome-background-properties"),
              std::vector<std::string>{show + ".xml"});
    EXPECT_EQ(filesUnder(user.data / "mate-background-properties"),
              std::vector<std::string>{show + ".xml"});
    for (const char* pack : {"A", "B", "C"}) {
        EXPECT_TRUE(fs::exists(user.package(stemOf(walls / pack)) / "metadata.json")) << pack;
    }
    for (const fs::path& list : {user.gnomeList(show), user.mateList(show)}) {
        ASSERT_TRUE(wellFormedXml(list)) << readFile(list);
        EXPECT_EQ(xpath(list, "string(//wallpaper/name)"), "Seasons & <more>");
        EXPECT_EQ(xpath(list, "string(//wallpaper/filename)"), user.slideshow(show).string());
        // The first pack's placement and colour.
        EXPECT_EQ(xpath(list, "string(//wallpaper/options)"), "zoom");
        EXPECT_EQ(xpath(list, "string(//wallpaper/pcolor)"), "#000000");
    }
    const fs::path slideshow = user.slideshow(show);
    ASSERT_TRUE(wellFormedXml(slideshow)) << readFile(slideshow);
    EXPECT_EQ(xpath(slideshow, "count(//static)"), "5");
    EXPECT_EQ(xpathList(slideshow, "//static/file", 5),
              (std::vector<std::string>{walls / "C/c1.jpg", walls / "C/c2.jpg", walls / "A/a1.jpg",
                                        walls / "A/a2.jpg", walls / "B/b1.jpg"}));
    EXPECT_EQ(xpathList(slideshow, "//static/duration", 5),
              (std::vector<std::string>{"10.0", "10.0", "60.0", "60.0", "1800.0"}));

    // Forgetting one of its packs takes the show along, and that pack's own package.
    ASSERT_EQ(user.run({"-q", "--forget", "A.themepack"}).status, 0);
    EXPECT_FALSE(fs::exists(user.gnomeList(show)));
    EXPECT_FALSE(fs::exists(user.mateList(show)));
    EXPECT_FALSE(fs::exists(slideshow));
    EXPECT_FALSE(fs::exists(user.package(stemOf(walls / "A"))));
    EXPECT_TRUE(fs::exists(user.package(stemOf(walls / "B"))));
}

TEST(Backgrounds, SlideshowForPlasmaAloneGoesToTheListPlasmaReads) {
    ScratchFolder scratch;
    const UserPlaces user(scratch);
    makeCabinet(user.root / "A.themepack", {{"a1.jpg", jpeg(800, 600)}});
    makeCabinet(user.root / "B.themepack", {{"b1.jpg", jpeg(800, 600)}});

    const auto result =
        user.run({"-qb", "--slideshow", "Both", "A.themepack", "B.themepack"}, "KDE");

    ASSERT_EQ(result.status, 0) << result.err;
    const std::string show =
        utf16ToUtf8(RegistrationFileStem(RegistrationId(u"slideshow-Both", u"slideshow:Both")));
    EXPECT_EQ(xpath(user.gnomeList(show), "string(//wallpaper/name)"), "Both");
    EXPECT_FALSE(fs::exists(user.data / "mate-background-properties"));
    EXPECT_TRUE(fs::exists(user.package(stemOf(user.root / "A"))));
}

struct HostilePack {
    std::string file;   // the pack's file name, UTF-8
    std::string theme;  // its .theme file
};

struct HostileCase {
    const char* title;
    std::vector<HostilePack> packs;
    std::vector<std::string> titles;  // as registered, in the packs' order
    std::vector<std::string> shown;   // the titles as the terminal shows them
    std::vector<std::string> listed;  // the titles in the XML lists, which cannot hold controls
};

class HostileThemeNames : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileThemeNames, GiveEachPackItsOwnWellFormedRegistration) {
    const HostileCase& c = GetParam();
    ScratchFolder scratch;
    const UserPlaces user(scratch);
    std::vector<std::string> args{"-b", "--desktop", "gnome,kde", "-d", "walls"};
    for (const HostilePack& pack : c.packs) {
        makeCabinet(user.root / utf8Path(pack.file),
                    {{"theme.theme", pack.theme}, {"p.jpg", jpeg(640, 480)}});
        args.push_back(pack.file);
    }

    const auto result = user.run(args);

    ASSERT_EQ(result.status, 0) << result.err;
    // Only the line ends are raw; everything the packs say is escaped.
    for (char c : result.out) {
        EXPECT_TRUE(c == '\n' || static_cast<unsigned char>(c) >= 0x20) << int(c);
    }
    for (size_t i = 0; i < c.packs.size(); ++i) {
        const fs::path folder =
            user.root / "walls" / utf8Path(c.packs[i].file.substr(0, c.packs[i].file.rfind('.')));
        const std::string stem = stemOf(folder);
        SCOPED_TRACE(stem);
        EXPECT_LE(stem.size() + 4, 255u);
        const fs::path list = user.gnomeList(stem);
        ASSERT_TRUE(wellFormedXml(list)) << readFile(list);
        EXPECT_EQ(xpath(list, "string(//wallpaper/name)"), c.listed[i]);
        EXPECT_EQ(xpath(list, "string(//wallpaper/filename)"), (folder / "p.jpg").string());
        const fs::path metadata = user.package(stem) / "metadata.json";
        ASSERT_TRUE(wellFormedJson(metadata)) << readFile(metadata);
        EXPECT_EQ(jsonValue(metadata, ".KPlugin.Name"), c.titles[i]);
        EXPECT_NE(
            result.out.find(": registered as the background \"" + c.shown[i] + "\" for GNOME"),
            std::string::npos)
            << result.out;
    }
    EXPECT_EQ(filesUnder(user.data / "gnome-background-properties").size(), c.packs.size());
}

// The UTF-7 of the Unicode name: ESC ] 0 ; owned BEL Rock LF Roll NUL end.
const std::string kControlTheme =
    "[Theme]\nDisplayName=@themeui.dll,-2013\n"
    "[Theme.W]\nDisplayName=+ABs-]0;owned+AAc-Rock+AAo-Roll+AAA-end\n";
const std::string kControlTitle("\x1b]0;owned\x07Rock\nRoll\0end", 23);

std::string repeated(const std::string& text, int times) {
    std::string all;
    for (int i = 0; i < times; ++i) all += text;
    return all;
}

const std::string kAutumnCjk = repeated("\xe7\xa7\x8b", 90);  // 秋, 270 bytes
const std::string k100 = repeated("0123456789", 10);

INSTANTIATE_TEST_SUITE_P(
    Names, HostileThemeNames,
    ::testing::Values(
        HostileCase{"ControlCharacters",
                    {{"Evil.themepack", kControlTheme}},
                    {kControlTitle},
                    {"\\x1b]0;owned\\x07Rock\\x0aRoll\\x00end"},
                    {"\xef\xbf\xbd]0;owned\xef\xbf\xbdRock\nRoll\xef\xbf\xbd"
                     "end"}},
        HostileCase{"MarkupCharacters",
                    {{"Rock.themepack", "[Theme]\nDisplayName=Rock & <Roll> \"'\n"}},
                    {"Rock & <Roll> \"'"},
                    {"Rock & <Roll> \"'"},
                    {"Rock & <Roll> \"'"}},
        // 90 CJK characters in the name; the pack's own name (117 two-byte characters)
        // nearly fills its file name.
        HostileCase{"LongNonAscii",
                    {{repeated("\xc3\xa9", 117) + ".themepack",
                      "[Theme]\nDisplayName=" + kAutumnCjk + "\n"}},
                    {kAutumnCjk},
                    {kAutumnCjk},
                    {kAutumnCjk}},
        HostileCase{"NamesThatSanitiseAlike",
                    {{"A:B.themepack", "[Theme]\nDisplayName=A/B\n"},
                     {"A_B.themepack", "[Theme]\nDisplayName=A:B\n"}},
                    {"A/B", "A:B"},
                    {"A/B", "A:B"},
                    {"A/B", "A:B"}},
        HostileCase{"NamesSharingTheirFirstHundredCharacters",
                    {{k100 + "first.themepack", "[Theme]\nDisplayName=" + k100 + "first\n"},
                     {k100 + "second.themepack", "[Theme]\nDisplayName=" + k100 + "second\n"}},
                    {k100 + "first", k100 + "second"},
                    {k100 + "first", k100 + "second"},
                    {k100 + "first", k100 + "second"}},
        HostileCase{"EqualNamesGetThePacksNameAdded",
                    {{"One.themepack", "[Theme]\nDisplayName=Same\n"},
                     {"Two.themepack", "[Theme]\nDisplayName=Same\n"}},
                    {"Same", "Same (Two)"},
                    {"Same", "Same (Two)"},
                    {"Same", "Same (Two)"}}),
    [](const auto& info) { return std::string(info.param.title); });

struct MemberCase {
    const char* title;
    std::vector<std::string> options;
    std::vector<CabMember> members;
    std::string kept;  // a member's file that stays as the pack wrote it
};

class SlideshowBesideMembers : public ::testing::TestWithParam<MemberCase> {};

TEST_P(SlideshowBesideMembers, NeverMeetsAMemberOfItsName) {
    const MemberCase& c = GetParam();
    ScratchFolder scratch;
    const UserPlaces user(scratch);
    makeCabinet(user.root / "Pack.themepack", c.members);
    std::vector<std::string> args{"-qb", "--desktop", "gnome"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back("Pack.themepack");

    const auto result = user.run(args);

    ASSERT_EQ(result.status, 0) << result.err;
    const std::string stem = stemOf(user.root / "Pack");
    EXPECT_EQ(xpath(user.gnomeList(stem), "string(//wallpaper/filename)"),
              user.slideshow(stem).string());
    EXPECT_EQ(xpath(user.slideshow(stem), "count(//static)"), "2");
    EXPECT_EQ(readFile(user.root / "Pack" / c.kept), "the pack's own");
}

INSTANTIATE_TEST_SUITE_P(
    Members, SlideshowBesideMembers,
    ::testing::Values(MemberCase{"AStoredFolder",
                                 {"-a", "-p"},
                                 {{"pelmora-slideshow.xml/a.jpg", jpeg(640, 480)},
                                  {"b.jpg", jpeg(640, 480)},
                                  {"pelmora-slideshow.xml/c.txt", "the pack's own"}},
                                 "pelmora-slideshow.xml/c.txt"},
                      MemberCase{"AFile",
                                 {"-a"},
                                 {{"a.jpg", jpeg(640, 480)},
                                  {"b.jpg", jpeg(640, 480)},
                                  {"pelmora-slideshow.xml", "the pack's own"}},
                                 "pelmora-slideshow.xml"}),
    [](const auto& info) { return std::string(info.param.title); });

struct ShowCase {
    const char* title;
    std::string theme;
    std::vector<std::string> show;  // the pictures of the slideshow file, in order
};

class SlideshowOrder : public ::testing::TestWithParam<ShowCase> {};

TEST_P(SlideshowOrder, FollowsTheTheme) {
    const ShowCase& c = GetParam();
    ScratchFolder scratch;
    const UserPlaces user(scratch);
    makeCabinet(user.root / "Show.themepack", {{"Show.theme", c.theme},
                                               {"DesktopBackground/a.jpg", jpeg(640, 480)},
                                               {"DesktopBackground/b.jpg", jpeg(640, 480)},
                                               {"Other/c.png", jpeg(640, 480)}});
    const auto result = user.run({"-qb", "--desktop", "gnome", "Show.themepack"});
    ASSERT_EQ(result.status, 0) << result.err;
    const fs::path show = user.slideshow(stemOf(user.root / "Show"));
    ASSERT_TRUE(wellFormedXml(show)) << readFile(show);
    std::vector<std::string> expected;
    for (const auto& name : c.show) expected.push_back(user.root / "Show" / name);
    EXPECT_EQ(xpath(show, "count(//static)"), std::to_string(expected.size()));
    EXPECT_EQ(xpathList(show, "//static/file", expected.size()), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Themes, SlideshowOrder,
    ::testing::Values(
        ShowCase{"ItemPaths",
                 "[Slideshow]\nItem1Path=Other\\c.png\nItem0Path=DesktopBackground\\b.jpg\n"
                 "Item2Path=DesktopBackground\\missing.jpg\n",
                 {"b.jpg", "c.png"}},
        ShowCase{"RootUnderThemeFolder",
                 "[Slideshow]\nImagesRootPath=%ThemeDir%\\desktopbackground\\\n",
                 {"a.jpg", "b.jpg"}},
        ShowCase{"NoShow", "[Theme]\nDisplayName=Show\n", {"a.jpg", "b.jpg", "c.png"}}),
    [](const auto& info) { return std::string(info.param.title); });

TEST(Backgrounds, WithoutXdgPlacesTheHomeFolderHoldsThem) {
    ScratchFolder scratch;
    const fs::path root = fs::canonical(scratch.path());
    makeCabinet(root / "One.themepack", {{"only.jpg", jpeg(640, 480)}});
    const fs::path home = root / "home";

    const auto result = runExtract({"-qb", "One.themepack"}, root,
                                   {"-XDG_DATA_HOME", "-XDG_CONFIG_HOME", "HOME=" + home.string(),
                                    "XDG_CURRENT_DESKTOP=GNOME:X-Cinnamon"});

    ASSERT_EQ(result.status, 0) << result.err;
    const std::string stem = stemOf(root / "One");
    EXPECT_EQ(xpath(home / ".local/share/gnome-background-properties" / (stem + ".xml"),
                    "string(//wallpaper/filename)"),
              (root / "One/only.jpg").string());
    EXPECT_EQ(readFile(home / ".config/cinnamon/backgrounds/user-folders.lst"),
              (home / "Pictures").string() + "\n" + (root / "One").string() + "\n");
}

TEST(Backgrounds, CinnamonsOlderListIsCarriedOverNotHidden) {
    ScratchFolder scratch;
    const UserPlaces user(scratch);
    // Cinnamon reads ~/.cinnamon/backgrounds while the newer list is missing.
    writeFile(user.home / ".cinnamon/backgrounds/user-folders.lst", "/home/ana/Old\n");
    makeCabinet(user.root / "One.themepack", {{"only.jpg", jpeg(640, 480)}});

    ASSERT_EQ(user.run({"-qb", "One.themepack"}, "X-Cinnamon").status, 0);

    EXPECT_EQ(readFile(user.folderList()), "/home/ana/Old\n" + (user.root / "One").string() + "\n");
}

TEST(Backgrounds, PlasmaTakesTheNextPictureWhoseSizeCanBeRead) {
    ScratchFolder scratch;
    const UserPlaces user(scratch);
    makeCabinet(user.root / "Pack.themepack",
                {{"Pack.theme", "[Control Panel\\Desktop]\nWallpaper=main.jpg\n"},
                 {"a.jpg", "no header"},
                 {"main.jpg", "no header either"},
                 {"c.png", pngHeader(1600, 900)}});

    ASSERT_EQ(user.run({"-qb", "--desktop", "kde", "Pack.themepack"}).status, 0);

    EXPECT_EQ(filesUnder(user.package(stemOf(user.root / "Pack")) / "contents/images"),
              std::vector<std::string>{"1600x900.png"});
}

struct FailureCase {
    const char* title;
    std::vector<std::string> desktops;
    std::vector<CabMember> members;
    std::function<void(const UserPlaces&)> spoil;
    const char* error;            // the start of the error line after "PACK: "
    const char* stillRegistered;  // a desktop whose file is written all the same, or nothing
};

class RegistrationFailures : public ::testing::TestWithParam<FailureCase> {};

TEST_P(RegistrationFailures, FailThePackAndKeepThePicturesAndTheOtherDesktops) {
    const FailureCase& c = GetParam();
    ScratchFolder scratch;
    const UserPlaces user(scratch);
    makeCabinet(user.root / "Pack.themepack", c.members);
    c.spoil(user);
    std::vector<std::string> args{"-b", "--desktop"};
    args.insert(args.end(), c.desktops.begin(), c.desktops.end());
    args.push_back("Pack.themepack");

    const auto result = user.run(args);

    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(result.err.starts_with(std::string("pelmora-extract: Pack.themepack: ") + c.error))
        << result.err;
    EXPECT_TRUE(fs::exists(user.root / "Pack" / c.members.front().storedName));
    if (c.stillRegistered[0]) {
        EXPECT_TRUE(fs::exists(user.gnomeList(stemOf(user.root / "Pack")))) << result.out;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Failures, RegistrationFailures,
    ::testing::Values(
        FailureCase{"NoPlaceForTheData",
                    {"gnome"},
                    {{"a.jpg", jpeg(640, 480)}},
                    [](const UserPlaces& user) { writeFile(user.data, "a file, not a folder"); },
                    "cannot register the background for GNOME: ",
                    ""},
        FailureCase{"PlasmaCannotReadAnySize",
                    {"gnome,kde"},
                    {{"a.jpg", "no picture header"}, {"b.png", "none here either"}},
                    [](const UserPlaces&) {},
                    "cannot register the background for KDE Plasma: no picture whose size can be "
                    "read",
                    "gnome"},
        FailureCase{
            "ListIsAFolder",
            {"cinnamon,gnome"},
            {{"a.jpg", jpeg(640, 480)}},
            [](const UserPlaces& user) { fs::create_directories(user.folderList() / "inside"); },
            "cannot register the background for Cinnamon: ",
            "gnome"}),
    [](const auto& info) { return std::string(info.param.title); });

}  // namespace
