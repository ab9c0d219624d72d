// KDE Plasma's part: a wallpaper package in $XDG_DATA_HOME/wallpapers/pelmora-ID, as the
// Image wallpaper's picker finds them: metadata.json (KPlugin Id, Name, Authors) and the
// theme's main picture as contents/images/WIDTHxHEIGHT.EXT, the size read from the picture's
// header (Plasma chooses among a package's pictures by the size in their names). The pack's
// other pictures stay in its folder, where Plasma's slideshow can be pointed.
#include <stdexcept>
#include <system_error>
#include <vector>

#include "desktop/desktop_writer.h"
#include "desktop/file_replacement.h"
#include "desktop/json_text.h"
#include "desktop/registration_names.h"
#include "util/picture_size.h"
#include "util/utf16_text.h"

namespace fs = std::filesystem;

namespace {

struct SizedPicture {
    fs::path file;
    TPictureSize size;
};

// The main picture, or else the first picture of the show whose size can be read.
SizedPicture pictureOf(const TBackgroundRegistration& registration) {
    std::vector<fs::path> candidates{registration.MainPicture};
    for (const TSlide& slide : registration.Slides) candidates.push_back(slide.Picture);
    for (const fs::path& file : candidates) {
        if (file.empty()) continue;
        if (const auto size = ReadPictureSize(file)) return {file, *size};
    }
    throw std::runtime_error("no picture whose size can be read (JPEG, PNG or BMP)");
}

std::string metadataJson(const TBackgroundRegistration& registration) {
    const std::u16string author = registration.Packs.empty()
                                      ? std::u16string(u"pelmora-extract")
                                      : registration.Packs.front().filename().u16string();
    return "{\n"
           "    \"KPlugin\": {\n"
           "        \"Authors\": [\n"
           "            {\n"
           "                \"Name\": " +
           JsonString(author) +
           "\n"
           "            }\n"
           "        ],\n"
           "        \"Id\": " +
           JsonString(RegistrationFileStem(registration.Id)) +
           ",\n"
           "        \"Name\": " +
           JsonString(registration.Title) +
           "\n"
           "    }\n"
           "}\n";
}

class Writer : public TDesktopWriter {
public:
    explicit Writer(const TDesktopPlaces& places) : FDataHome(places.DataHome) {}

    TDesktop Desktop() const override { return TDesktop::dkPlasma; }
    const char* Key() const override { return "plasma"; }

    TWritten Write(const TBackgroundRegistration& registration, const fs::path&,
                   const std::vector<fs::path>&) override {
        const SizedPicture picture = pictureOf(registration);
        const fs::path package =
            wallpapersFolder() / fs::path(RegistrationFileStem(registration.Id));
        const fs::path images = package / "contents" / "images";
        fs::create_directories(images);
        const fs::path image = images / (std::to_string(picture.size.Width) + "x" +
                                         std::to_string(picture.size.Height) + "." +
                                         PictureExtension(picture.size.Type));
        PlaceFileAs(picture.file, image);
        // An earlier run's picture of another size or type would be offered beside it.
        std::error_code error;
        for (fs::directory_iterator it(images, error), end; !error && it != end;
             it.increment(error)) {
            std::error_code ignored;
            if (it->path() != image && !it->is_directory(ignored)) fs::remove(it->path(), ignored);
        }
        ReplaceFileWith(package / "metadata.json", metadataJson(registration));
        return {{package}, package};
    }

    void Remove(const fs::path& entry) override {
        if (!IsOurEntryIn(entry, wallpapersFolder())) return;
        std::error_code error;
        fs::remove_all(entry, error);
        if (error) throw fs::filesystem_error("cannot remove", entry, error);
    }

private:
    fs::path wallpapersFolder() const { return RequiredPlace(FDataHome) / "wallpapers"; }

    fs::path FDataHome;
};

}  // namespace

std::unique_ptr<TDesktopWriter> PlasmaWriter(const TDesktopPlaces& places) {
    return std::make_unique<Writer>(places);
}
