// The registry takes away only what is ours: a record naming other places (damaged, or
// written by hand) costs the user nothing, and a later run with fewer desktops leaves the
// others' files registered.
#include "desktop/background_registry.h"

#include <gtest/gtest.h>

#include "desktop/registration_names.h"
#include "desktop/registration_record.h"
#include "support/files.h"
#include "support/picture_bytes.h"
#include "support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;
using testsupport::readTree;
using testsupport::ScratchFolder;
using testsupport::writeFile;

TDesktopPlaces placesIn(const ScratchFolder& scratch) {
    return {scratch / "data", scratch / "config", scratch / "home"};
}

TEST(BackgroundRegistry, ARecordNamingOtherPlacesTakesNothingOfThem) {
    ScratchFolder scratch;
    const TDesktopPlaces places = placesIn(scratch);
    writeFile(scratch / "precious.txt", "mine");
    writeFile(places.DataHome / "gnome-background-properties/mine.xml", "<wallpapers/>");
    writeFile(places.DataHome / "wallpapers/MyWall/metadata.json", "{}");
    writeFile(places.DataHome / "wallpapers/pelmora-x/metadata.json", "{}");
    writeFile(places.ConfigHome / "cinnamon/backgrounds/user-folders.lst", "/home/ana/Pictures\n");
    const auto before = readTree(scratch.path());

    TRegistrationRecord record;
    record.Id = u"Forged-000000000000";
    record.Packs = {"/packs/Forged.themepack"};
    record.Entries = {{"gnome", scratch / "precious.txt"},
                      {"gnome", places.DataHome / "gnome-background-properties/mine.xml"},
                      {"mate", places.DataHome / "gnome-background-properties/mine.xml"},
                      {"plasma", places.DataHome / "wallpapers/MyWall"},
                      {"plasma", scratch.path()},
                      // Ours by name, but in the folder of another desktop.
                      {"gnome", places.DataHome / "wallpapers/pelmora-x"},
                      {"slideshow", scratch / "precious.txt"},
                      {"cinnamon", "/home/ana/Pictures/elsewhere"}};
    WriteRegistrationRecord(PelmoraDataFolder(places) / "registrations", record);

    TBackgroundRegistry registry(places, {std::begin(kAllDesktops), std::end(kAllDesktops)});
    const std::vector<TForgotten> forgotten = registry.Forget("/packs/Forged.themepack");

    ASSERT_EQ(forgotten.size(), 1u);
    EXPECT_TRUE(forgotten[0].Failures.empty());
    EXPECT_EQ(readTree(scratch.path()), before);
}

TEST(BackgroundRegistry, AnotherRunWithFewerDesktopsKeepsTheOthersRegistered) {
    ScratchFolder scratch;
    const TDesktopPlaces places = placesIn(scratch);
    const fs::path folder = scratch / "walls/Autumn";
    writeFile(folder / "a.jpg", testsupport::jpegHeader(1920, 1080));
    TBackgroundRegistration registration;
    registration.Id = RegistrationId(u"Autumn", folder.u16string());
    registration.Title = u"Autumn";
    registration.Packs = {scratch / "Autumn.themepack"};
    registration.Folders = {folder};
    registration.Slides = {{folder / "a.jpg", 60000}};
    registration.MainPicture = folder / "a.jpg";
    const fs::path package =
        places.DataHome / "wallpapers" / fs::path(RegistrationFileStem(registration.Id));
    const fs::path list = places.DataHome / "gnome-background-properties" /
                          fs::path(RegistrationFileStem(registration.Id) + u".xml");

    TBackgroundRegistry(places, {TDesktop::dkGnome, TDesktop::dkPlasma}).Register(registration);
    ASSERT_TRUE(fs::exists(package / "contents/images/1920x1080.jpg"));
    registration.Title = u"Fall";
    TBackgroundRegistry gnomeOnly(places, {TDesktop::dkGnome});
    const TRegistered registered = gnomeOnly.Register(registration);

    ASSERT_EQ(registered.Outcomes.size(), 1u);
    EXPECT_EQ(registered.Outcomes[0].Shown, list);
    EXPECT_NE(testsupport::readFile(list).find("<name>Fall</name>"), std::string::npos);
    EXPECT_TRUE(fs::exists(package / "metadata.json")) << "Plasma's package stays registered";
    gnomeOnly.Forget(scratch / "Autumn.themepack");
    EXPECT_FALSE(fs::exists(package));
    EXPECT_FALSE(fs::exists(list));
    EXPECT_FALSE(fs::exists(PelmoraDataFolder(places)));
}

}  // namespace
