// The window's right-click menu pm1: its items in order, each with the control name the views
// give it and its caption. TWindowCore::Command carries each one out.
#pragma once

#include <cstdint>

enum class TMenuCommand : uint8_t {
    mcThemes,     // opens the per-user installed-themes folder
    mcWallpaper,  // opens the system wallpaper folder
    mcSpotlight,  // harvests the Spotlight pictures
};

struct TMenuItem {
    TMenuCommand Command;
    const char16_t* Name;
    const char16_t* Caption;
};

inline constexpr TMenuItem kMenuItems[] = {
    {TMenuCommand::mcThemes, u"T1", u"Themes"},
    {TMenuCommand::mcWallpaper, u"W1", u"Wallpaper"},
    {TMenuCommand::mcSpotlight, u"Spotlight1", u"Spotlight"},
};
