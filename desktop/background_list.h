// The background-properties list that GNOME Settings and MATE's Appearance Preferences read
// (one file per list in $XDG_DATA_HOME/gnome-background-properties or
// mate-background-properties): <wallpapers> of <wallpaper> entries, each with a name, a
// picture or slideshow file, a placement and colours.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "archive/components/theme_file.h"

// The name the desktops use for a placement: fill "zoom", fit "scaled", stretch "stretched",
// centre "centered", tile "wallpaper", span "spanned"; fill when the theme does not say.
const char* BackgroundOptionsName(std::optional<TWallpaperPlacement> placement);

// "#rrggbb"; black when the theme gives no colour.
std::string HexColor(std::optional<TRgbColor> color);

// The list with one entry: the name, the file (absolute), the placement, and the colour as
// a solid shade (primary and secondary alike). documentType is the list's DTD:
// "gnome-wp-list.dtd" or MATE's "mate-wp-list.dtd".
std::string BackgroundListXml(std::string_view documentType, std::u16string_view name,
                              const std::filesystem::path& file,
                              std::optional<TWallpaperPlacement> placement,
                              std::optional<TRgbColor> color);
