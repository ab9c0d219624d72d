#include "maker/pack_command_line.h"

#include <limits>

#include "cli/option_scanner.h"
#include "util/utf16_text.h"

const char kPackUsageLine[] =
    "usage: pelmora-pack [-o OUT.deskthemepack] [--name NAME] [--interval DURATION] [--shuffle]\n"
    "                    [--position fill|fit|stretch|centre|tile|span] [--colour R,G,B]\n"
    "                    [-z auto|lzx|mszip|none] [-r] [-q] PICTURE|FOLDER...";

std::string PackHelpText() {
    return std::string(kPackUsageLine) +
           "\n"
           "Makes a Windows theme pack (.deskthemepack, or .themepack when OUT says so) of\n"
           "pictures: a theme file that shows them as the desktop background, one after\n"
           "the other when there are several, and the pictures under DesktopBackground.\n"
           "A FOLDER gives its JPEG and PNG pictures, sorted by name; a PICTURE may be a\n"
           "JPEG, PNG or BMP file. Pictures are told by their content, not their name.\n"
           "\n"
           "  -o, --output OUT     the pack to write (default: NAME.deskthemepack here);\n"
           "                       an existing file is replaced once the pack is complete\n"
           "      --name NAME      the theme's name (default: OUT's name without its\n"
           "                       extension, else the first folder's or picture's name)\n"
           "      --interval DURATION\n"
           "                       how long each picture shows: 90s, 30m, 2h, 1h30m\n"
           "                       (default 30m)\n"
           "      --shuffle        show the pictures in random order\n"
           "      --position POS   fill (default), fit, stretch, centre, tile or span\n"
           "      --colour R,G,B   the desktop's colour around the picture (0 to 255 each)\n"
           "  -z, --compression METHOD\n"
           "                       auto (default: none for JPEG and PNG pictures, which are\n"
           "                       compressed already, else lzx), lzx (LZX:21, as Windows'\n"
           "                       own packs), mszip or none\n"
           "  -r, --recursive      take the pictures in the folders below a FOLDER too\n"
           "  -q, --quiet          print errors only\n"
           "      --help           show this help\n"
           "      --version        show the version\n"
           "\n"
           "Exit status: 0 when the pack was made, 1 when it could not be (nothing is\n"
           "left behind then), 2 for wrong usage.\n";
}

namespace {

enum Option {
    opOutput,
    opName,
    opInterval,
    opShuffle,
    opPosition,
    opColour,
    opColor,
    opCompression,
    opRecursive,
    opQuiet,
    opHelp,
    opVersion
};

constexpr TOptionSpec kOptions[] = {
    {opOutput, u'o', u"output", true},
    {opName, 0, u"name", true},
    {opInterval, 0, u"interval", true},
    {opShuffle, 0, u"shuffle", false},
    {opPosition, 0, u"position", true},
    {opColour, 0, u"colour", true},
    {opColor, 0, u"color", true},
    {opCompression, u'z', u"compression", true},
    {opRecursive, u'r', u"recursive", false},
    {opQuiet, u'q', u"quiet", false},
    {opHelp, 0, u"help", false},
    {opVersion, 0, u"version", false},
};

template <typename Value>
struct Named {
    const char16_t* name;
    Value value;
};

// The value a table gives the name, or nothing.
template <typename Value, size_t Size>
std::optional<Value> named(const Named<Value> (&table)[Size], std::u16string_view name) {
    for (const Named<Value>& entry : table) {
        if (name == entry.name) return entry.value;
    }
    return std::nullopt;
}

constexpr Named<TWallpaperPlacement> kPositions[] = {
    {u"fill", TWallpaperPlacement::wpFill},       {u"fit", TWallpaperPlacement::wpFit},
    {u"stretch", TWallpaperPlacement::wpStretch}, {u"centre", TWallpaperPlacement::wpCenter},
    {u"center", TWallpaperPlacement::wpCenter},   {u"tile", TWallpaperPlacement::wpTile},
    {u"span", TWallpaperPlacement::wpSpan},
};

constexpr Named<TPackCompression> kCompressions[] = {
    {u"auto", TPackCompression::pcAuto},
    {u"lzx", TPackCompression::pcLzx},
    {u"mszip", TPackCompression::pcMszip},
    {u"none", TPackCompression::pcStored},
};

// A whole decimal number below the limit, nothing else.
std::optional<uint64_t> parseNumber(std::u16string_view text, uint64_t limit) {
    if (text.empty() || text.size() > 12) return std::nullopt;
    uint64_t value = 0;
    for (char16_t c : text) {
        if (c < u'0' || c > u'9') return std::nullopt;
        value = value * 10 + static_cast<uint64_t>(c - u'0');
    }
    if (value > limit) return std::nullopt;
    return value;
}

int hexDigit(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

// Why a theme cannot have the name, or nothing.
std::string nameProblem(std::u16string_view name) {
    for (char16_t c : name) {
        if (c < 0x20 || c == 0x7F) return "the theme's name cannot hold control characters";
    }
    // Windows reads "@file,-id" as a reference to a name kept in a program's resources.
    if (name.starts_with(u"@")) return "the theme's name cannot start with @";
    return {};
}

TParsedPackCommandLine usageError(std::string error) {
    TParsedPackCommandLine result;
    result.Action = TPackAction::paUsageError;
    result.Error = std::move(error);
    return result;
}

}  // namespace

std::optional<uint32_t> ParseDuration(std::u16string_view text) {
    uint64_t total = 0;
    size_t start = 0;
    if (text.empty()) return std::nullopt;
    while (start < text.size()) {
        size_t unit = start;
        while (unit < text.size() && text[unit] >= u'0' && text[unit] <= u'9') ++unit;
        if (unit == start || unit == text.size()) return std::nullopt;
        const auto number = parseNumber(text.substr(start, unit - start), 1000000000);
        uint64_t scale = 0;
        switch (text[unit]) {
            case u's':
                scale = 1000;
                break;
            case u'm':
                scale = 60 * 1000;
                break;
            case u'h':
                scale = 60 * 60 * 1000;
                break;
            default:
                return std::nullopt;
        }
        if (!number) return std::nullopt;
        total += *number * scale;
        if (total > std::numeric_limits<uint32_t>::max()) return std::nullopt;
        start = unit + 1;
    }
    if (total < 1000) return std::nullopt;
    return static_cast<uint32_t>(total);
}

std::optional<TRgbColor> ParseColour(std::u16string_view text) {
    if (text.size() == 7 && text[0] == u'#') {
        uint8_t parts[3];
        for (int i = 0; i < 3; ++i) {
            const int high = hexDigit(text[1 + 2 * i]);
            const int low = hexDigit(text[2 + 2 * i]);
            if (high < 0 || low < 0) return std::nullopt;
            parts[i] = static_cast<uint8_t>(high * 16 + low);
        }
        return TRgbColor{parts[0], parts[1], parts[2]};
    }
    uint8_t parts[3];
    size_t start = 0;
    for (int i = 0; i < 3; ++i) {
        const size_t comma = text.find(u',', start);
        const bool last = i == 2;
        if (last != (comma == std::u16string_view::npos)) return std::nullopt;
        const size_t end = last ? text.size() : comma;
        const auto part = parseNumber(text.substr(start, end - start), 255);
        if (!part) return std::nullopt;
        parts[i] = static_cast<uint8_t>(*part);
        start = end + 1;
    }
    return TRgbColor{parts[0], parts[1], parts[2]};
}

TParsedPackCommandLine ParsePackCommandLine(const std::vector<std::u16string>& args) {
    const TScannedCommandLine scanned = ScanCommandLine(args, kOptions);
    TParsedPackCommandLine result;
    TPackOptions& options = result.Options;
    std::string error;
    for (const TScannedWord& word : scanned.Words) {
        if (!word.Option) {
            options.Sources.push_back(word.Value);
            continue;
        }
        const std::string value = utf16ToUtf8(word.Value);
        switch (word.Option->Id) {
            case opHelp:
                result.Action = TPackAction::paHelp;
                return result;
            case opVersion:
                result.Action = TPackAction::paVersion;
                return result;
            case opOutput:
                options.Output = word.Value;
                break;
            case opName:
                options.Name = word.Value;
                if (error.empty()) error = nameProblem(word.Value);
                break;
            case opInterval:
                if (const auto interval = ParseDuration(word.Value)) {
                    options.IntervalMs = *interval;
                    options.IntervalGiven = true;
                } else if (error.empty()) {
                    error = "invalid duration '" + value +
                            "' for --interval (90s, 30m, 2h, 1h30m; 1 second to 1193 hours)";
                }
                break;
            case opShuffle:
                options.Shuffle = true;
                options.ShuffleGiven = true;
                break;
            case opPosition: {
                const auto position = named(kPositions, word.Value);
                if (position) options.Position = *position;
                if (!position && error.empty()) {
                    error = "unknown position '" + value +
                            "' (fill, fit, stretch, centre, tile or span)";
                }
                break;
            }
            case opColour:
            case opColor:
                options.Colour = ParseColour(word.Value);
                if (!options.Colour && error.empty()) {
                    error = "invalid colour '" + value + "' for " + word.Shown +
                            " (R,G,B with each 0 to 255, or #RRGGBB)";
                }
                break;
            case opCompression: {
                const auto compression = named(kCompressions, word.Value);
                if (compression) options.Compression = *compression;
                if (!compression && error.empty()) {
                    error = "unknown compression '" + value + "' (auto, lzx, mszip or none)";
                }
                break;
            }
            case opRecursive:
                options.Recurse = true;
                break;
            case opQuiet:
                options.Quiet = true;
                break;
            default:
                break;
        }
    }
    if (!scanned.Error.empty()) return usageError(scanned.Error);
    if (!error.empty()) return usageError(error);
    if (options.Sources.empty()) return usageError("no picture or folder given");
    return result;
}
