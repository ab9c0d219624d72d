// pelmora-pack's work: the pictures collected and checked, the theme file written, and both
// packed into a cabinet through the cabinet archive, with a progress bar on a terminal. The
// pack takes its name only when it is complete: a failed or interrupted run leaves nothing
// behind, and an older pack of that name as it was.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "archive/components/theme_file.h"
#include "cli/progress_bar.h"
#include "cli/text_out.h"
#include "maker/pack_command_line.h"
#include "maker/pack_pictures.h"

// The folder of the pack that holds the pictures, as the theme file names it.
inline constexpr char16_t kBackgroundFolder[] = u"DesktopBackground";

// The most a pack holds: the cabinet's file count, and bytes well inside its 2 GB.
inline constexpr size_t kMostPictures = 65534;
inline constexpr int64_t kMostPictureBytes = 2000000000;

struct TPackTarget {
    std::u16string Output;  // the pack's path
    std::u16string Name;    // the theme's name
};

// The pack and the theme's name: the name given, or else OUT's file name without its
// extension, or else the first source's name (a folder's own name, a picture's without its
// extension); OUT given, with ".deskthemepack" added unless it ends in ".deskthemepack" or
// ".themepack", or else the name as a Windows file name with ".deskthemepack", in the
// current folder.
TPackTarget ResolvePackTarget(const TPackOptions& options);

// The theme's facts for the pictures: the first is the wallpaper; several make a slideshow
// of the pack's picture folder.
TThemeFile PackTheme(const TPackOptions& options, const std::u16string& name,
                     const std::vector<TPackPicture>& pictures);

class TPackMaking {
public:
    // Normal output goes to out, errors, notes and the progress bar to err; the bar is drawn
    // only when showProgress is set and the options are not quiet.
    TPackMaking(TPackOptions options, TTextOut& out, TTextOut& err, bool showProgress);

    // Makes the pack; answers the exit status: 0, or 1 when it could not be made.
    int Run();

private:
    void checkOutputFolder(const std::u16string& output) const;
    // total: the pictures' bytes, for the progress bar.
    void writePack(const TPackTarget& target, const std::vector<TPackPicture>& pictures,
                   int64_t total);
    void note(const std::string& text);

    TPackOptions FOptions;
    TTextOut& FOut;
    TTextOut& FErr;
    TProgressBar FBar;
};
