// The per-user folders the desktops read, as the XDG Base Directory specification places
// them: $XDG_DATA_HOME (else ~/.local/share) and $XDG_CONFIG_HOME (else ~/.config), a value
// that is not an absolute path being ignored as the specification asks.
#pragma once

#include <filesystem>

// Each place is empty when neither its variable nor HOME gives one.
struct TDesktopPlaces {
    std::filesystem::path DataHome;
    std::filesystem::path ConfigHome;
    std::filesystem::path Home;
};

// The places of this process's user, from the environment.
TDesktopPlaces UserDesktopPlaces();

// The place itself; raises std::runtime_error ("no place for backgrounds: HOME is unset")
// when it is empty.
const std::filesystem::path& RequiredPlace(const std::filesystem::path& place);

// Where pelmora-extract keeps its own part of the registrations (the slideshow files and the
// record of what each registration wrote): $XDG_DATA_HOME/pelmora.
std::filesystem::path PelmoraDataFolder(const TDesktopPlaces& places);

// The user's pictures folder as xdg-user-dirs names it (XDG_PICTURES_DIR in
// $XDG_CONFIG_HOME/user-dirs.dirs) when that folder exists, else ~/Pictures.
std::filesystem::path PicturesFolder(const TDesktopPlaces& places);
