/*
 * Drives background registration for the extract command through a registry built once in the
 * constructor; if building it throws, the message is kept and repeated by each call that needs the
 * registry. PackExtracted registers each pack as it is extracted and, with a slideshow named, also
 * gathers its pictures into one show that RunEnded registers; Forget and ForgetVanished take
 * registrations back. Success lines go through say(), failures through complain(), and each call
 * answers whether anything failed.
 */
#include "cli/backgrounds_command.h"

#include <exception>

#include "desktop/desktop_places.h"
#include "desktop/registration_names.h"
#include "desktop/slideshow_file.h"
#include "util/environment.h"
#include "util/errors.h"
#include "util/printable_text.h"
#include "util/utf16_text.h"

namespace fs = std::filesystem;

namespace {

// Prefixes each line complain() writes.
constexpr char kProgram[] = "pelmora-extract: ";

std::string utf8(const std::u16string& text) {
    return utf16ToUtf8(text);
}

std::string utf8(const fs::path& path) {
    return path.string();
}

fs::path absolutePath(const fs::path& path) {
    return fs::absolute(path).lexically_normal();
}

std::string inQuotes(const std::u16string& title) {
    // Built by appending: GCC 12 at -O3 warns falsely (-Wrestrict) on "\"" + std::string.
    std::string quoted(1, '"');
    quoted += utf8(title);
    quoted += '"';
    return quoted;
}

}  // namespace

TBackgroundsCommand::TBackgroundsCommand(const TCliOptions& options, TTextOut& out, TTextOut& err)
    : FOptions(options), FOut(out), FErr(err) {
    // Explicit desktops from the options win over the session's XDG_CURRENT_DESKTOP.
    const std::vector<TDesktop> desktops =
        options.Desktops ? *options.Desktops
                         : SessionDesktops(ReadEnvironment(u"XDG_CURRENT_DESKTOP"));
    // Any exception while finding places or building the registry leaves FRegistry null and its
    // message in FSetUpFailure, so the command still runs and reports the failure when a
    // registration is asked for.
    try {
        TDesktopPlaces places = UserDesktopPlaces();
        // Without a place for the records nothing could be taken back: no registration then.
        RequiredPlace(places.DataHome);
        FRegistry = std::make_unique<TBackgroundRegistry>(std::move(places), desktops);
    } catch (...) {
        FSetUpFailure = utf8(exceptionMessage(std::current_exception()));
    }
    FShow.Reach = TDesktopReach::drSlideshowDesktops;
    FShow.Title = options.Slideshow;
    // Set even without --slideshow; RunEnded uses FShow only when a name was given.
    FShow.Id = RegistrationId(u"slideshow-" + options.Slideshow, u"slideshow:" + options.Slideshow);
}

TBackgroundsCommand::~TBackgroundsCommand() = default;

void TBackgroundsCommand::say(const std::string& line) {
    // Quiet silences only success lines; complain() always writes.
    if (FOptions.Quiet) return;
    FOut << printableText(line) << '\n';
    FOut.Flush();
}

void TBackgroundsCommand::complain(const std::string& line) {
    // Flushing standard output first keeps its lines ahead of the error when both reach one
    // terminal.
    FOut.Flush();
    FErr << kProgram << printableText(line) << '\n';
    FErr.Flush();
}

bool TBackgroundsCommand::reportForgotten(const std::string& what,
                                          const std::vector<TForgotten>& forgotten,
                                          const std::string& why) {
    bool fine = true;
    for (const TForgotten& registration : forgotten) {
        // One complaint per failure; the success line appears only for a registration with no
        // failures, and any failure makes the result false.
        for (const std::u16string& failure : registration.Failures) {
            complain(what + ": cannot take back the background " + inQuotes(registration.Title) +
                     ": " + utf8(failure));
            fine = false;
        }
        if (registration.Failures.empty()) {
            say(what + ": the background " + inQuotes(registration.Title) +
                " is registered no more" + why);
        }
    }
    return fine;
}

bool TBackgroundsCommand::ForgetVanished() {
    if (!FRegistry) return true;  // said when a registration is asked for
    try {
        return reportForgotten("pelmora-extract", FRegistry->ForgetVanished(),
                               ": its pictures are gone");
    } catch (...) {
        complain("cannot look for registrations whose pictures are gone: " +
                 utf8(exceptionMessage(std::current_exception())));
        return false;
    }
}

bool TBackgroundsCommand::registerNow(const std::string& what,
                                      TBackgroundRegistration registration) {
    if (!FRegistry) {
        complain(what + ": cannot register the background: " + FSetUpFailure);
        return false;
    }
    TRegistered registered;
    try {
        registered = FRegistry->Register(std::move(registration));
    } catch (...) {
        complain(what + ": cannot register the background: " +
                 utf8(exceptionMessage(std::current_exception())));
        return false;
    }
    bool fine = true;
    // Each desktop outcome gets its own line; one failed desktop makes the answer false while the
    // others are still reported. XFCE is told to pick the folder rather than a named background.
    for (const TDesktopOutcome& outcome : registered.Outcomes) {
        const std::string desktop = DesktopName(outcome.Desktop);
        if (!outcome.Failure.empty()) {
            complain(what + ": cannot register the background for " + desktop + ": " +
                     utf8(outcome.Failure));
            fine = false;
        } else if (outcome.Desktop == TDesktop::dkXfce) {
            say(what + ": for XFCE, choose the folder " + utf8(outcome.Shown) +
                " in Desktop Settings");
        } else {
            say(what + ": registered as the background " + inQuotes(registered.Title) + " for " +
                desktop + " in " + utf8(outcome.Shown));
        }
    }
    return fine;
}

bool TBackgroundsCommand::PackExtracted(const fs::path& pack, const TThemeFile& theme,
                                        const fs::path& folder,
                                        const std::vector<fs::path>& pictures,
                                        const fs::path& mainPicture) {
    const fs::path place = absolutePath(folder);
    TBackgroundRegistration registration;
    // The Id comes from the extraction folder's name and absolute path.
    registration.Id = RegistrationId(place.filename().u16string(), place.u16string());
    registration.Title = ThemeName(theme, pack.u16string());
    registration.Packs = {absolutePath(pack)};
    registration.Folders = {place};
    // Every slide of a pack shares the interval that SlideIntervalMs derives from its theme.
    const uint32_t interval = SlideIntervalMs(theme.Slideshow.IntervalMs);
    for (const fs::path& picture : pictures) registration.Slides.push_back({picture, interval});
    // Falls back to the first picture, relying on at least one being given.
    registration.MainPicture = mainPicture.empty() ? pictures.front() : mainPicture;
    registration.Placement = theme.Placement;
    registration.Color = theme.Background;

    if (!FOptions.Slideshow.empty()) {
        // The show takes the placement and colour of its first pack.
        if (FShow.Packs.empty()) {
            FShow.Placement = registration.Placement;
            FShow.Color = registration.Color;
            FShow.MainPicture = registration.MainPicture;
        }
        FShow.Packs.push_back(registration.Packs.front());
        FShow.Folders.push_back(place);
        FShow.Slides.insert(FShow.Slides.end(), registration.Slides.begin(),
                            registration.Slides.end());
        // Desktops that play slideshow files get the pack through the show instead, so this
        // registration reaches only the others.
        registration.Reach = TDesktopReach::drOtherDesktops;
    }
    return registerNow(utf8(pack), std::move(registration));
}

bool TBackgroundsCommand::RunEnded() {
    // Nothing to do without --slideshow or when no pack reached PackExtracted.
    if (FOptions.Slideshow.empty() || FShow.Slides.empty()) return true;
    // For example: slideshow "Autumn" of 1 pack, or of 3 packs.
    const std::string what = "slideshow " + inQuotes(FOptions.Slideshow) + " of " +
                             std::to_string(FShow.Packs.size()) +
                             (FShow.Packs.size() == 1 ? " pack" : " packs");
    return registerNow(what, FShow);
}

int TBackgroundsCommand::Forget(const std::vector<std::u16string>& packs) {
    if (!FRegistry) {
        complain("cannot take back backgrounds: " + FSetUpFailure);
        return 1;
    }
    bool fine = true;
    for (const std::u16string& pack : packs) {
        const std::string what = utf8(pack);
        try {
            const std::vector<TForgotten> forgotten = FRegistry->Forget(fs::path(pack));
            // A pack with nothing registered counts as a failure.
            if (forgotten.empty()) {
                complain(what + ": no background is registered for this pack");
                fine = false;
            }
            // Calling reportForgotten before && fine keeps it from being skipped once something
            // has failed.
            fine = reportForgotten(what, forgotten, "") && fine;
        } catch (...) {
            complain(what + ": cannot take back the background: " +
                     utf8(exceptionMessage(std::current_exception())));
            fine = false;
        }
    }
    // Every --forget run also sweeps registrations whose pictures are gone, with its result joined
    // the same way.
    fine = ForgetVanished() && fine;
    return fine ? 0 : 1;
}
