// GNOME's and MATE's part: one background-properties file per registration in
// $XDG_DATA_HOME/gnome-background-properties (GNOME Settings, Budgie, and Plasma 5.26 and
// later read it) or $XDG_DATA_HOME/mate-background-properties (MATE's Appearance
// Preferences), naming the picture or the slideshow file.
#include <stdexcept>
#include <system_error>

#include "desktop/background_list.h"
#include "desktop/desktop_writer.h"
#include "desktop/file_replacement.h"
#include "desktop/registration_names.h"

namespace fs = std::filesystem;

namespace {

class ListWriter : public TDesktopWriter {
public:
    ListWriter(TDesktop desktop, const TDesktopPlaces& places)
        : FDesktop(desktop), FDataHome(places.DataHome) {}

    TDesktop Desktop() const override { return FDesktop; }
    const char* Key() const override { return gnome() ? "gnome" : "mate"; }
    bool ShowsSlideshows() const override { return true; }

    TWritten Write(const TBackgroundRegistration& registration, const fs::path& slideshow,
                   const std::vector<fs::path>&) override {
        const fs::path folder = listFolder();
        fs::create_directories(folder);
        const fs::path file = folder / fs::path(RegistrationFileStem(registration.Id) + u".xml");
        const fs::path shown = slideshow.empty() ? registration.Slides.front().Picture : slideshow;
        ReplaceFileWith(file, BackgroundListXml(gnome() ? "gnome-wp-list.dtd" : "mate-wp-list.dtd",
                                                registration.Title, shown, registration.Placement,
                                                registration.Color));
        return {{file}, file};
    }

    void Remove(const fs::path& entry) override {
        if (!IsOurEntryIn(entry, listFolder())) return;
        std::error_code error;
        fs::remove(entry, error);
        if (error) throw fs::filesystem_error("cannot remove", entry, error);
    }

private:
    bool gnome() const { return FDesktop == TDesktop::dkGnome; }
    fs::path listFolder() const {
        return RequiredPlace(FDataHome) /
               (gnome() ? "gnome-background-properties" : "mate-background-properties");
    }

    TDesktop FDesktop;
    fs::path FDataHome;
};

}  // namespace

std::unique_ptr<TDesktopWriter> BackgroundListWriter(TDesktop desktop,
                                                     const TDesktopPlaces& places) {
    return std::make_unique<ListWriter>(desktop, places);
}
