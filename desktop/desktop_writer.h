// One desktop's part of a registration: the files it reads, written per user, and taken away
// again. Each desktop has one writer; the registry (background_registry.h) calls them.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "desktop/background_registration.h"
#include "desktop/desktop_choice.h"
#include "desktop/desktop_places.h"

// What a writer did for a registration.
struct TWritten {
    // Each entry a path the writer alone knows how to take away (a file, a package folder,
    // a list line); none when the desktop needs no file.
    std::vector<std::filesystem::path> Entries;
    // What to show the user: the file the desktop reads, or (XFCE) the folder to choose.
    std::filesystem::path Shown;
};

class TDesktopWriter {
public:
    virtual ~TDesktopWriter() = default;

    virtual TDesktop Desktop() const = 0;
    // The key of its entries in a registration's record: "gnome", "mate", "plasma"...
    virtual const char* Key() const = 0;
    // Whether it can show a slideshow of several packs (a --slideshow registration).
    virtual bool ShowsSlideshows() const { return false; }

    // Writes the desktop's files for the registration. slideshow is the slideshow file
    // (absolute) when the registration has more than one picture, else empty; earlier holds
    // the entries this writer answered for the same registration before, if any. Raises
    // with the reason when it cannot; a file it replaced stays whole.
    virtual TWritten Write(const TBackgroundRegistration& registration,
                           const std::filesystem::path& slideshow,
                           const std::vector<std::filesystem::path>& earlier) = 0;
    // Takes away one entry Write answered; an entry that is already gone is no failure, and
    // an entry outside the writer's own place is left alone. Raises with the reason when it
    // cannot.
    virtual void Remove(const std::filesystem::path& entry) = 0;
};

// The writer for a desktop, writing into the places.
std::unique_ptr<TDesktopWriter> DesktopWriter(TDesktop desktop, const TDesktopPlaces& places);

// The writers, each in a file of its own. GNOME (and Budgie, and Plasma 5.26 and later)
// and MATE read the same list in folders of their own names.
std::unique_ptr<TDesktopWriter> BackgroundListWriter(TDesktop desktop,
                                                     const TDesktopPlaces& places);
std::unique_ptr<TDesktopWriter> PlasmaWriter(const TDesktopPlaces& places);
std::unique_ptr<TDesktopWriter> CinnamonWriter(const TDesktopPlaces& places);
std::unique_ptr<TDesktopWriter> XfceWriter();

// Whether entry names something directly in folder whose name starts with "pelmora-": the
// only entries a writer takes away, whatever a record says.
bool IsOurEntryIn(const std::filesystem::path& entry, const std::filesystem::path& folder);
