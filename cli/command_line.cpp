#include "cli/command_line.h"

#include <optional>

#include "util/utf16_text.h"

const char kUsageLine[] =
    "usage: pelmora-extract [-d DIR] [-m MASK] [-a] [-p] [-q] [-l | -b [--desktop LIST]\n"
    "                       [--slideshow NAME]] PACK...\n"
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
           "  -q, --quiet          print errors only\n"
           "      --help           show this help\n"
           "      --version        show the version\n"
           "\n"
           "Exit status: 0 when everything was extracted, 1 when a pack or a member failed\n"
           "(or --spotlight found no cache or could not copy a picture), 2 for wrong usage.\n";
}

namespace {

enum class FlagId {
    fDirectory,
    fMask,
    fAll,
    fPaths,
    fList,
    fQuiet,
    fBackgrounds,
    fSpotlight,
    fForget,
    fDesktop,
    fSlideshow,
};

// The short name of an option that has only a long one.
constexpr char16_t kLongOnly = 0;

struct Flag {
    FlagId id;
    char16_t shortName;
    const char16_t* longName;
    bool takesValue;
};

constexpr Flag kFlags[] = {
    {FlagId::fDirectory, u'd', u"directory", true},
    {FlagId::fMask, u'm', u"mask", true},
    {FlagId::fAll, u'a', u"all", false},
    {FlagId::fPaths, u'p', u"paths", false},
    {FlagId::fList, u'l', u"list", false},
    {FlagId::fQuiet, u'q', u"quiet", false},
    {FlagId::fBackgrounds, u'b', u"backgrounds", false},
    {FlagId::fSpotlight, kLongOnly, u"spotlight", false},
    {FlagId::fForget, kLongOnly, u"forget", false},
    {FlagId::fDesktop, kLongOnly, u"desktop", true},
    {FlagId::fSlideshow, kLongOnly, u"slideshow", true},
};

const Flag* findShort(char16_t name) {
    for (const Flag& flag : kFlags) {
        if (flag.shortName != kLongOnly && flag.shortName == name) return &flag;
    }
    return nullptr;
}

const Flag* findLong(std::u16string_view name) {
    for (const Flag& flag : kFlags) {
        if (name == flag.longName) return &flag;
    }
    return nullptr;
}

class Parser {
public:
    explicit Parser(const std::vector<std::u16string>& args) : args_(args) {}

    TParsedCommandLine parse() {
        bool optionsEnded = false;
        bool maskGiven = false;
        bool allGiven = false;
        for (next_ = 0; next_ < args_.size() && result_.Action == TCliAction::caRun;) {
            const std::u16string& arg = args_[next_++];
            if (optionsEnded || arg.size() < 2 || arg[0] != u'-') {
                result_.Options.Packs.push_back(arg);
            } else if (arg == u"--") {
                optionsEnded = true;
            } else if (arg.starts_with(u"--")) {
                parseLong(arg.substr(2), maskGiven, allGiven);
            } else {
                parseShortGroup(arg, maskGiven, allGiven);
            }
        }
        if (result_.Action != TCliAction::caRun) return result_;
        if (maskGiven && allGiven) return fail("-a and -m cannot be used together");
        const TCliOptions& options = result_.Options;
        if (options.Backgrounds && options.List) {
            return fail("-b and -l cannot be used together");
        }
        const bool extractionOptions =
            maskGiven || allGiven || options.RestorePaths || options.List || options.Backgrounds ||
            !options.TargetFolder.empty() || options.Desktops || !options.Slideshow.empty();
        if (options.Spotlight) {
            if (!options.Packs.empty()) return fail("--spotlight takes no pack");
            if (extractionOptions || options.Forget) {
                return fail("--spotlight takes no option but -q");
            }
            return result_;
        }
        if (options.Forget && extractionOptions) return fail("--forget takes no option but -q");
        if (!options.Backgrounds && options.Desktops) return fail("--desktop needs -b");
        if (!options.Backgrounds && !options.Slideshow.empty()) {
            return fail("--slideshow needs -b");
        }
        if (options.Packs.empty()) return fail("no pack given");
        return result_;
    }

private:
    TParsedCommandLine fail(std::string error) {
        result_.Action = TCliAction::caUsageError;
        result_.Error = std::move(error);
        return result_;
    }

    void parseLong(const std::u16string& body, bool& maskGiven, bool& allGiven) {
        const size_t equals = body.find(u'=');
        const std::u16string name = body.substr(0, equals);
        if (name == u"help") {
            result_.Action = TCliAction::caHelp;
            return;
        }
        if (name == u"version") {
            result_.Action = TCliAction::caVersion;
            return;
        }
        const Flag* flag = findLong(name);
        if (!flag) {
            fail("unknown option --" + utf16ToUtf8(name));
            return;
        }
        std::optional<std::u16string> value;
        if (equals != std::u16string::npos) {
            if (!flag->takesValue) {
                fail("option --" + utf16ToUtf8(name) + " takes no value");
                return;
            }
            value = body.substr(equals + 1);
        }
        apply(*flag, std::move(value), maskGiven, allGiven, "--" + utf16ToUtf8(name));
    }

    void parseShortGroup(const std::u16string& arg, bool& maskGiven, bool& allGiven) {
        for (size_t i = 1; i < arg.size() && result_.Action == TCliAction::caRun; ++i) {
            const Flag* flag = findShort(arg[i]);
            // Appended rather than "-" + text: GCC 12 at -O3 sees a false overlap in the latter.
            std::string shown(1, '-');
            shown += utf16ToUtf8(arg.substr(i, 1));
            if (!flag) {
                fail("unknown option " + shown);
                return;
            }
            std::optional<std::u16string> value;
            if (flag->takesValue && i + 1 < arg.size()) {
                apply(*flag, arg.substr(i + 1), maskGiven, allGiven, shown);
                return;
            }
            apply(*flag, std::nullopt, maskGiven, allGiven, shown);
        }
    }

    void apply(const Flag& flag, std::optional<std::u16string> value, bool& maskGiven,
               bool& allGiven, const std::string& shown) {
        if (flag.takesValue && !value) {
            if (next_ >= args_.size()) {
                fail("option " + shown + " needs a value");
                return;
            }
            value = args_[next_++];
        }
        if (flag.takesValue && value->empty()) {
            fail("option " + shown + " needs a value");
            return;
        }
        TCliOptions& options = result_.Options;
        switch (flag.id) {
            case FlagId::fDirectory:
                options.TargetFolder = *value;
                break;
            case FlagId::fMask:
                options.Mask = *value;
                maskGiven = true;
                break;
            case FlagId::fAll:
                options.AllMembers = true;
                allGiven = true;
                break;
            case FlagId::fPaths:
                options.RestorePaths = true;
                break;
            case FlagId::fList:
                options.List = true;
                break;
            case FlagId::fQuiet:
                options.Quiet = true;
                break;
            case FlagId::fBackgrounds:
                options.Backgrounds = true;
                break;
            case FlagId::fSpotlight:
                options.Spotlight = true;
                break;
            case FlagId::fForget:
                options.Forget = true;
                break;
            case FlagId::fDesktop:
                options.Desktops = ListedDesktops(*value);
                if (!options.Desktops) {
                    fail("unknown desktop in \"" + utf16ToUtf8(*value) +
                         "\" (known: " + kDesktopNames + ")");
                }
                break;
            case FlagId::fSlideshow:
                options.Slideshow = *value;
                break;
        }
    }

    const std::vector<std::u16string>& args_;
    size_t next_ = 0;
    TParsedCommandLine result_;
};

}  // namespace

TParsedCommandLine ParseCommandLine(const std::vector<std::u16string>& args) {
    return Parser(args).parse();
}
