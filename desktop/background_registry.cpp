#include "desktop/background_registry.h"

#include <algorithm>
#include <exception>
#include <system_error>

#include "desktop/desktop_writer.h"
#include "desktop/file_replacement.h"
#include "desktop/registration_names.h"
#include "desktop/slideshow_file.h"
#include "util/errors.h"
#include "util/utf16_text.h"

namespace fs = std::filesystem;

namespace {

constexpr char kSlideshowKey[] = "slideshow";

std::u16string currentFailure() {
    return exceptionMessage(std::current_exception());
}

std::vector<fs::path> entriesOf(const TRegistrationRecord& record, std::string_view key) {
    std::vector<fs::path> entries;
    for (const auto& [writer, path] : record.Entries) {
        if (writer == key) entries.push_back(path);
    }
    return entries;
}

bool contains(const std::vector<fs::path>& paths, const fs::path& path) {
    return std::find(paths.begin(), paths.end(), path) != paths.end();
}

// The same place, whether named with links and dots or not.
bool samePlace(const fs::path& a, const fs::path& b) {
    if (fs::absolute(a).lexically_normal() == fs::absolute(b).lexically_normal()) return true;
    std::error_code error1, error2;
    const fs::path canonicalA = fs::weakly_canonical(a, error1);
    const fs::path canonicalB = fs::weakly_canonical(b, error2);
    return !error1 && !error2 && canonicalA == canonicalB;
}

// Whether the desktop is chosen for a registration of this reach. A slideshow of several
// packs reaches GNOME's list for Plasma as well, which reads it and whose own packages hold
// no slideshow.
bool reaches(const TDesktopWriter& writer, TDesktopReach reach,
             const std::vector<TDesktop>& chosen) {
    const auto isChosen = [&chosen](TDesktop desktop) {
        return std::find(chosen.begin(), chosen.end(), desktop) != chosen.end();
    };
    switch (reach) {
        case TDesktopReach::drSlideshowDesktops:
            if (!writer.ShowsSlideshows()) return false;
            return isChosen(writer.Desktop()) ||
                   (writer.Desktop() == TDesktop::dkGnome && isChosen(TDesktop::dkPlasma));
        case TDesktopReach::drOtherDesktops:
            return !writer.ShowsSlideshows() && isChosen(writer.Desktop());
        case TDesktopReach::drEveryDesktop:
            break;
    }
    return isChosen(writer.Desktop());
}

}  // namespace

TBackgroundRegistry::TBackgroundRegistry(TDesktopPlaces places, std::vector<TDesktop> desktops)
    : FPlaces(std::move(places)), FDesktops(std::move(desktops)) {}

fs::path TBackgroundRegistry::recordsFolder() const {
    return PelmoraDataFolder(FPlaces) / "registrations";
}

fs::path TBackgroundRegistry::slideshowsFolder() const {
    return PelmoraDataFolder(FPlaces) / "slideshows";
}

TRegistered TBackgroundRegistry::Register(TBackgroundRegistration registration) {
    const std::vector<TRegistrationRecord> records = ReadRegistrationRecords(recordsFolder());
    TRegistrationRecord earlier;
    bool titleTaken = false;
    for (const TRegistrationRecord& record : records) {
        if (record.Id == registration.Id) {
            earlier = record;
        } else if (record.Title == registration.Title) {
            titleTaken = true;
        }
    }
    if (titleTaken) {
        // The pack's name tells two packs apart; a slideshow of several packs says what it is.
        const bool severalPacks = registration.Reach == TDesktopReach::drSlideshowDesktops;
        registration.Title += u" (" +
                              (severalPacks || registration.Folders.empty()
                                   ? std::u16string(u"slideshow")
                                   : registration.Folders.front().filename().u16string()) +
                              u")";
    }

    std::vector<std::unique_ptr<TDesktopWriter>> writers;
    for (TDesktop desktop : kAllDesktops) {
        auto writer = DesktopWriter(desktop, FPlaces);
        if (reaches(*writer, registration.Reach, FDesktops)) writers.push_back(std::move(writer));
    }

    TRegistrationRecord record;
    record.Id = registration.Id;
    record.Title = registration.Title;
    record.Packs = registration.Packs;
    record.Folders = registration.Folders;
    for (const TSlide& slide : registration.Slides) record.Pictures.push_back(slide.Picture);
    if (!registration.MainPicture.empty() && !contains(record.Pictures, registration.MainPicture)) {
        record.Pictures.push_back(registration.MainPicture);
    }

    TRegistered registered{registration.Title, {}};
    // The slideshow file lies in a folder of ours, where no member of a pack can be.
    fs::path slideshow;
    std::u16string slideshowFailure;
    const bool anyShowsSlideshows =
        std::any_of(writers.begin(), writers.end(),
                    [](const auto& writer) { return writer->ShowsSlideshows(); });
    if (registration.Slides.size() > 1 && anyShowsSlideshows) {
        try {
            fs::create_directories(slideshowsFolder());
            slideshow =
                slideshowsFolder() / fs::path(RegistrationFileStem(registration.Id) + u".xml");
            ReplaceFileWith(slideshow, SlideshowXml(registration.Slides));
            record.Entries.emplace_back(kSlideshowKey, slideshow);
        } catch (...) {
            slideshowFailure = currentFailure();
        }
    }

    std::vector<std::string> rewritten;
    for (const auto& writer : writers) {
        const std::vector<fs::path> before = entriesOf(earlier, writer->Key());
        TDesktopOutcome outcome{writer->Desktop(), {}, {}};
        TWritten written;
        try {
            if (writer->ShowsSlideshows() && !slideshowFailure.empty()) {
                throw std::runtime_error(utf16ToUtf8(slideshowFailure));
            }
            written = writer->Write(registration, slideshow, before);
        } catch (...) {
            outcome.Failure = currentFailure();
            registered.Outcomes.push_back(std::move(outcome));
            continue;
        }
        outcome.Shown = written.Shown;
        for (const fs::path& entry : written.Entries) {
            record.Entries.emplace_back(writer->Key(), entry);
        }
        rewritten.push_back(writer->Key());
        // What the earlier run wrote and this one did not is no longer wanted.
        for (const fs::path& entry : before) {
            if (contains(written.Entries, entry)) continue;
            try {
                writer->Remove(entry);
            } catch (...) {
                outcome.Failure = currentFailure();
                record.Entries.emplace_back(writer->Key(), entry);
            }
        }
        registered.Outcomes.push_back(std::move(outcome));
    }

    // What the earlier run wrote for desktops not written now stays, and stays recorded; an
    // earlier slideshow file goes once nothing of this run needs it.
    for (const auto& [key, entry] : earlier.Entries) {
        if (key == kSlideshowKey) {
            if (entry == slideshow) continue;
            if (!slideshowFailure.empty()) {
                record.Entries.emplace_back(key, entry);
            } else if (IsOurEntryIn(entry, slideshowsFolder())) {
                std::error_code ignored;
                fs::remove(entry, ignored);
            }
        } else if (std::find(rewritten.begin(), rewritten.end(), key) == rewritten.end()) {
            record.Entries.emplace_back(key, entry);
        }
    }

    const bool anything =
        std::any_of(record.Entries.begin(), record.Entries.end(),
                    [](const auto& entry) { return entry.first != kSlideshowKey; });
    if (anything) {
        WriteRegistrationRecord(recordsFolder(), record);
    } else if (!earlier.Id.empty()) {
        RemoveRegistrationRecord(recordsFolder(), earlier.Id);
    }
    return registered;
}

TForgotten TBackgroundRegistry::forget(const TRegistrationRecord& record) {
    TForgotten forgotten{record.Title, {}};
    TRegistrationRecord left = record;
    left.Entries.clear();
    for (const auto& [key, entry] : record.Entries) {
        try {
            if (key == kSlideshowKey) {
                if (IsOurEntryIn(entry, slideshowsFolder())) fs::remove(entry);
                continue;
            }
            for (TDesktop desktop : kAllDesktops) {
                auto writer = DesktopWriter(desktop, FPlaces);
                if (key == writer->Key()) writer->Remove(entry);
            }
        } catch (...) {
            forgotten.Failures.push_back(currentFailure());
            left.Entries.emplace_back(key, entry);
        }
    }
    // A record stays while something it names could not be taken away.
    if (left.Entries.empty()) {
        RemoveRegistrationRecord(recordsFolder(), record.Id);
        std::error_code ignored;
        fs::remove(slideshowsFolder(), ignored);  // each only when empty
        fs::remove(PelmoraDataFolder(FPlaces), ignored);
    } else {
        WriteRegistrationRecord(recordsFolder(), left);
    }
    return forgotten;
}

std::vector<TForgotten> TBackgroundRegistry::Forget(const fs::path& pack) {
    std::vector<TForgotten> forgotten;
    for (const TRegistrationRecord& record : ReadRegistrationRecords(recordsFolder())) {
        const auto matches = [&pack](const fs::path& place) { return samePlace(place, pack); };
        if (std::any_of(record.Packs.begin(), record.Packs.end(), matches) ||
            std::any_of(record.Folders.begin(), record.Folders.end(), matches)) {
            forgotten.push_back(forget(record));
        }
    }
    return forgotten;
}

std::vector<TForgotten> TBackgroundRegistry::ForgetVanished() {
    std::vector<TForgotten> forgotten;
    for (const TRegistrationRecord& record : ReadRegistrationRecords(recordsFolder())) {
        const bool gone = std::any_of(record.Pictures.begin(), record.Pictures.end(),
                                      [](const fs::path& picture) {
                                          std::error_code error;
                                          return !fs::exists(picture, error);
                                      });
        if (gone) forgotten.push_back(forget(record));
    }
    return forgotten;
}
