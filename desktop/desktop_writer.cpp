#include "desktop/desktop_writer.h"

std::unique_ptr<TDesktopWriter> DesktopWriter(TDesktop desktop, const TDesktopPlaces& places) {
    switch (desktop) {
        case TDesktop::dkPlasma:
            return PlasmaWriter(places);
        case TDesktop::dkCinnamon:
            return CinnamonWriter(places);
        case TDesktop::dkXfce:
            return XfceWriter();
        case TDesktop::dkGnome:
        case TDesktop::dkMate:
            break;
    }
    return BackgroundListWriter(desktop, places);
}

bool IsOurEntryIn(const std::filesystem::path& entry, const std::filesystem::path& folder) {
    return entry.has_filename() && entry.parent_path() == folder &&
           entry.filename().string().starts_with("pelmora-");
}
