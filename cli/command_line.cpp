#include "cli/command_line.h"

#include "cli/option_scanner.h"
#include "util/utf16_text.h"

const char kUsageLine[] =
    "usage: pelmora-extract [-d DIR] [-m MASK] [-a] [-p] [-q] [-j N]\n"
    "                       [-l | -b [--desktop LIST] [--slideshow NAME]] PACK...\n"
    "       pelmora-extract --forget [-q] PACK...\n"
    "       pelmora-extract --spotlight [-q]";

std::string HelpText() {
    return std::string(kUsageLine) +
           "\n"
           "Extracts the wallpapers of Windows theme packs (.themepack, .deskthemepack).\n"
           "\n"
           "Each pack's members go into a folder named after the pack without its\n"
           "extension: beside the pack, or inside DIR with -d (DIR/Autumn, DIR/Winter).\n"
           "A pack with nothing to extract says so and leaves no folder behind.\n"
           "\n"
           "  -d, --directory DIR  make the packs' folders inside DIR\n"
           "  -m, --mask MASK      members to extract, ';' between masks (default \"" +
           utf16ToUtf8(kPackPictureMask) +
           "\")\n"
           "  -a, --all            extract every member\n"
           "  -p, --paths          keep the folders stored in the pack\n"
           "  -l, --list           list the members instead of extracting them, each\n"
           "                       pack's list headed by its theme name\n"
           "  -b, --backgrounds    register each extracted pack with the desktops' background\n"
           "                       pickers, in files of the user's: GNOME and Budgie\n"
           "                       ($XDG_DATA_HOME/gnome-background-properties), MATE\n"
           "                       (mate-background-properties), KDE Plasma (a wallpaper\n"
           "                       package in $XDG_DATA_HOME/wallpapers), Cinnamon (the\n"
           "                       pack's folder in $XDG_CONFIG_HOME/cinnamon/backgrounds/\n"
           "                       user-folders.lst); XFCE browses the pack's folder. A\n"
           "                       theme of several pictures becomes a slideshow (each\n"
           "                       picture for the theme's interval, 30 minutes when it has\n"
           "                       none, 10 seconds at least). A later run replaces these\n"
           "                       files\n"
           "      --desktop LIST   with -b: the desktops to register with, separated by\n"
           "                       \",\": gnome, budgie, kde (or plasma), mate, cinnamon,\n"
           "                       xfce, or all (default: those XDG_CURRENT_DESKTOP names,\n"
           "                       all when it names none of them)\n"
           "      --slideshow NAME with -b: register every pack of the run as one slideshow\n"
           "                       named NAME, in command-line order, where the desktop plays\n"
           "                       slideshow files (GNOME, MATE, KDE Plasma)\n"
           "      --forget         take back everything -b registered for the packs (a pack,\n"
           "                       or the folder it was extracted into), for every desktop\n"
           "      --spotlight      copy the Windows Spotlight pictures into\n"
           "                       ~/Pictures/Spotlight (USERPROFILE's Pictures where it\n"
           "                       is set): 1920 pixels wide into Horizontal, 1080 into\n"
           "                       Vertical; the cache is read below LOCALAPPDATA, or\n"
           "                       where it is unset on every mounted NTFS, FAT, exFAT\n"
           "                       or WSL drive\n"
           "  -j, --jobs N         extract N packs at once (default: one per core, up to\n"
           "                       8); what is printed and the folders' names are the\n"
           "                       same with any N\n"
           "  -q, --quiet          print errors only\n"
           "      --help           show this help\n"
           "      --version        show the version\n"
           "\n"
           "Exit status: 0 when everything was extracted, 1 when a pack or a member failed\n"
           "(or --spotlight found no cache or could not copy a picture), 2 for wrong usage.\n";
}

namespace {

enum Option {
    opDirectory,
    opMask,
    opAll,
    opPaths,
    opList,
    opQuiet,
    opBackgrounds,
    opSpotlight,
    opForget,
    opDesktop,
    opSlideshow,
    opJobs,
    opHelp,
    opVersion
};

constexpr TOptionSpec kOptions[] = {
    {opDirectory, u'd', u"directory", true},
    {opMask, u'm', u"mask", true},
    {opAll, u'a', u"all", false},
    {opPaths, u'p', u"paths", false},
    {opList, u'l', u"list", false},
    {opQuiet, u'q', u"quiet", false},
    {opBackgrounds, u'b', u"backgrounds", false},
    {opSpotlight, 0, u"spotlight", false},
    {opForget, 0, u"forget", false},
    {opDesktop, 0, u"desktop", true},
    {opSlideshow, 0, u"slideshow", true},
    {opJobs, u'j', u"jobs", true},
    {opHelp, 0, u"help", false},
    {opVersion, 0, u"version", false},
};

TParsedCommandLine usageError(std::string error) {
    TParsedCommandLine result;
    result.Action = TCliAction::caUsageError;
    result.Error = std::move(error);
    return result;
}

// -j's number: 1 to kMostJobs, in decimal digits; 0 when it is none.
size_t jobCount(const std::u16string& text) {
    size_t count = 0;
    for (const char16_t c : text) {
        if (c < u'0' || c > u'9') return 0;
        count = count * 10 + static_cast<size_t>(c - u'0');
        if (count > kMostJobs) return 0;
    }
    return count;
}

}  // namespace

TParsedCommandLine ParseCommandLine(const std::vector<std::u16string>& args) {
    const TScannedCommandLine scanned = ScanCommandLine(args, kOptions);
    TParsedCommandLine result;
    TCliOptions& options = result.Options;
    bool maskGiven = false;
    bool allGiven = false;
    std::string desktopError;
    std::string jobsError;
    for (const TScannedWord& word : scanned.Words) {
        if (!word.Option) {
            options.Packs.push_back(word.Value);
            continue;
        }
        switch (word.Option->Id) {
            case opHelp:
                result.Action = TCliAction::caHelp;
                return result;
            case opVersion:
                result.Action = TCliAction::caVersion;
                return result;
            case opDirectory:
                options.TargetFolder = word.Value;
                break;
            case opMask:
                options.Mask = word.Value;
                maskGiven = true;
                break;
            case opAll:
                options.AllMembers = true;
                allGiven = true;
                break;
            case opPaths:
                options.RestorePaths = true;
                break;
            case opList:
                options.List = true;
                break;
            case opQuiet:
                options.Quiet = true;
                break;
            case opBackgrounds:
                options.Backgrounds = true;
                break;
            case opSpotlight:
                options.Spotlight = true;
                break;
            case opForget:
                options.Forget = true;
                break;
            case opDesktop:
                options.Desktops = ListedDesktops(word.Value);
                if (!options.Desktops && desktopError.empty()) {
                    desktopError = "unknown desktop in \"" + utf16ToUtf8(word.Value) +
                                   "\" (known: " + kDesktopNames + ")";
                }
                break;
            case opSlideshow:
                options.Slideshow = word.Value;
                break;
            case opJobs:
                options.Jobs = jobCount(word.Value);
                if (!options.Jobs && jobsError.empty()) {
                    jobsError = "-j takes a number of packs from 1 to " +
                                std::to_string(kMostJobs) + ", not \"" + utf16ToUtf8(word.Value) +
                                "\"";
                }
                break;
            default:
                break;
        }
    }
    if (!scanned.Error.empty()) return usageError(scanned.Error);
    if (!desktopError.empty()) return usageError(desktopError);
    if (!jobsError.empty()) return usageError(jobsError);
    if (maskGiven && allGiven) return usageError("-a and -m cannot be used together");
    if (options.Backgrounds && options.List) {
        return usageError("-b and -l cannot be used together");
    }
    const bool extractionOptions = maskGiven || allGiven || options.RestorePaths || options.List ||
                                   options.Backgrounds || !options.TargetFolder.empty() ||
                                   options.Desktops || !options.Slideshow.empty() || options.Jobs;
    if (options.Spotlight) {
        if (!options.Packs.empty()) return usageError("--spotlight takes no pack");
        if (extractionOptions || options.Forget) {
            return usageError("--spotlight takes no option but -q");
        }
        return result;
    }
    if (options.Forget && extractionOptions) {
        return usageError("--forget takes no option but -q");
    }
    if (!options.Backgrounds && options.Desktops) return usageError("--desktop needs -b");
    if (!options.Backgrounds && !options.Slideshow.empty()) {
        return usageError("--slideshow needs -b");
    }
    if (options.Packs.empty()) return usageError("no pack given");
    return result;
}
