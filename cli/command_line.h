// The command line of pelmora-extract: options and packs, or why they cannot be used.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "archive/components/ab_pack_extraction.h"
#include "desktop/desktop_choice.h"

struct TCliOptions {
    std::u16string TargetFolder;             // -d: one folder for every pack; empty: beside each
    std::u16string Mask = kPackPictureMask;  // -m
    bool AllMembers = false;                 // -a: every member, whatever the mask
    bool RestorePaths = false;               // -p: keep the folders stored in the pack
    bool List = false;                       // -l: list the members instead of extracting
    bool Quiet = false;                      // -q: errors only
    size_t Jobs = 0;           // -j: how many packs are extracted at once; 0: one per core
    bool Backgrounds = false;  // -b: register each pack with the background picker
    bool Spotlight = false;    // --spotlight: harvest Spotlight instead of packs
    bool Forget = false;       // --forget: take back what -b registered for the packs
    // --desktop: the desktops -b registers with; unset: those of the session
    std::optional<std::vector<TDesktop>> Desktops;
    std::u16string Slideshow;  // --slideshow: -b registers every pack of the run as one show
    std::vector<std::u16string> Packs;

    std::u16string MemberMask() const { return AllMembers ? std::u16string(1, u'*') : Mask; }
};

enum class TCliAction { caRun, caHelp, caVersion, caUsageError };

struct TParsedCommandLine {
    TCliAction Action = TCliAction::caRun;
    TCliOptions Options;
    std::string Error;  // caUsageError: what is wrong
};

// Reads the arguments after the program name. Short flags may be grouped ("-aq"), an
// option's value may follow it directly ("-dDIR") or as the next argument, and "--" ends the
// options. Long forms: --directory, --mask, --all, --paths, --list, --quiet, --backgrounds,
// --jobs, --help, --version. Without a short form: --desktop LIST and --slideshow NAME (with -b
// only), --forget (takes packs, and no option but -q) and --spotlight (takes no pack).
TParsedCommandLine ParseCommandLine(const std::vector<std::u16string>& args);

// The one-line synopsis and the full help text.
extern const char kUsageLine[];
// The most packs -j lets a run extract at once.
inline constexpr size_t kMostJobs = 64;
std::string HelpText();
