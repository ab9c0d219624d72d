// The registrations of one user: each written with the chosen desktops' writers, recorded,
// replaced by a later run for the same pack folder, and taken away again, by pack or when
// its pictures are gone.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "desktop/background_registration.h"
#include "desktop/desktop_choice.h"
#include "desktop/desktop_places.h"
#include "desktop/registration_record.h"

// What one desktop's writer did with a registration.
struct TDesktopOutcome {
    TDesktop Desktop;
    std::filesystem::path Shown;  // what it wrote (or, for XFCE, the folder to choose)
    std::u16string Failure;       // why it could not; empty when it did
};

struct TRegistered {
    std::u16string Title;  // as registered: the theme's, or with the pack's name added
    std::vector<TDesktopOutcome> Outcomes;
};

struct TForgotten {
    std::u16string Title;
    std::vector<std::u16string> Failures;  // entries that could not be taken away
};

class TBackgroundRegistry {
public:
    TBackgroundRegistry(TDesktopPlaces places, std::vector<TDesktop> desktops);

    // Writes the registration for each chosen desktop it reaches (a desktop whose writer
    // fails does not stop the others) and records what was written. A registration of the
    // same id is replaced: its files for these desktops are rewritten, and what it wrote
    // before that is no longer wanted is taken away; its entries for desktops not chosen now
    // stay. When another registration already shows the same title, the pack folder's name
    // is added to this one's.
    TRegistered Register(TBackgroundRegistration registration);

    // Takes away every registration made for pack (a pack's path, or the folder it was
    // extracted into), for every desktop, and answers them; none when nothing matched.
    std::vector<TForgotten> Forget(const std::filesystem::path& pack);

    // Takes away every registration one of whose pictures is gone, and answers them.
    std::vector<TForgotten> ForgetVanished();

private:
    std::filesystem::path recordsFolder() const;
    std::filesystem::path slideshowsFolder() const;
    TForgotten forget(const TRegistrationRecord& record);

    TDesktopPlaces FPlaces;
    std::vector<TDesktop> FDesktops;
};
