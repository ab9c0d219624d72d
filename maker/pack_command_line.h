// The command line of pelmora-pack: the pack to make, how its theme shows the pictures, and
// the pictures and folders to take them from.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "archive/components/theme_file.h"

// How the pictures are compressed in the pack's one folder. pcAuto stores a pack of JPEG and
// PNG pictures, which are compressed already (LZX:21 gains nothing on them and takes over
// twenty-five times as long: see bench/theme_pack_create.sh), and compresses one that holds a
// BMP with LZX:21, as Windows' own packs are.
enum class TPackCompression : uint8_t { pcAuto, pcStored, pcMszip, pcLzx };

struct TPackOptions {
    std::u16string Output;                 // -o: the pack; empty: from the name
    std::u16string Name;                   // --name: the theme's name; empty: from the pack
    uint32_t IntervalMs = 30 * 60 * 1000;  // --interval
    bool Shuffle = false;                  // --shuffle
    TWallpaperPlacement Position = TWallpaperPlacement::wpFill;
    std::optional<TRgbColor> Colour;  // --colour: the desktop's colour around the picture
    TPackCompression Compression = TPackCompression::pcAuto;
    bool Recurse = false;  // -r: the pictures in folders below the folders given too
    bool Quiet = false;    // -q: errors only
    // Which of the settings above were given, for a note when they cannot apply.
    bool IntervalGiven = false;
    bool ShuffleGiven = false;
    std::vector<std::u16string> Sources;  // pictures and folders, in their order
};

enum class TPackAction { paRun, paHelp, paVersion, paUsageError };

struct TParsedPackCommandLine {
    TPackAction Action = TPackAction::paRun;
    TPackOptions Options;
    std::string Error;  // paUsageError: what is wrong
};

// Reads the arguments after the program name, in the shape pelmora-extract's take (grouped
// flags, attached values, "--"). Long forms: --output, --name, --interval, --shuffle,
// --position, --colour (or --color), --compression, --recursive, --quiet, --help, --version.
TParsedPackCommandLine ParsePackCommandLine(const std::vector<std::u16string>& args);

// "30m", "90s", "2h", or a sum of them ("1h30m"): milliseconds, 1 second at least and no more
// than 32 bits hold; nothing for anything else.
std::optional<uint32_t> ParseDuration(std::u16string_view text);
// "R,G,B" with each 0 to 255, or "#RRGGBB".
std::optional<TRgbColor> ParseColour(std::u16string_view text);

extern const char kPackUsageLine[];
std::string PackHelpText();
