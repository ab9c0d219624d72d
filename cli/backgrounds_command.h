// pelmora-extract's part in background registration: -b registers each extracted pack (or,
// with --slideshow, all of them as one show) with the chosen desktops and says what it wrote;
// --forget takes registrations back. Every line printed is escaped: titles, names and paths
// come from packs and their file names.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "archive/components/theme_file.h"
#include "cli/command_line.h"
#include "cli/text_out.h"
#include "desktop/background_registration.h"
#include "desktop/background_registry.h"

class TBackgroundsCommand {
public:
    // Registers with the desktops of options.Desktops, else those of XDG_CURRENT_DESKTOP.
    TBackgroundsCommand(const TCliOptions& options, TTextOut& out, TTextOut& err);
    ~TBackgroundsCommand();

    // Takes away the registrations whose pictures are gone, saying so. Answers false when
    // something failed.
    bool ForgetVanished();

    // A pack was extracted into folder: pictures are its show's pictures in order (absolute,
    // at least one), mainPicture the one the theme names as its wallpaper (or empty).
    // Registers it, or with --slideshow keeps it for the show and registers it with the
    // desktops that play no slideshow files. Answers false when something failed.
    bool PackExtracted(const std::filesystem::path& pack, const TThemeFile& theme,
                       const std::filesystem::path& folder,
                       const std::vector<std::filesystem::path>& pictures,
                       const std::filesystem::path& mainPicture);

    // The run's packs are all extracted: registers the --slideshow show, when there is one.
    bool RunEnded();

    // --forget: takes back the registrations of each pack (or pack folder). Answers the exit
    // status: 0, or 1 when a pack had none or something could not be taken away.
    int Forget(const std::vector<std::u16string>& packs);

private:
    bool registerNow(const std::string& what, TBackgroundRegistration registration);
    bool reportForgotten(const std::string& what, const std::vector<TForgotten>& forgotten,
                         const std::string& why);
    void say(const std::string& line);
    void complain(const std::string& line);

    const TCliOptions& FOptions;
    TTextOut& FOut;
    TTextOut& FErr;
    std::unique_ptr<TBackgroundRegistry> FRegistry;
    std::string FSetUpFailure;      // why there is no registry
    TBackgroundRegistration FShow;  // the --slideshow show being gathered
};
