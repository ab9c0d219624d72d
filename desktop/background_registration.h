// One background registration: what the pickers are told about the pictures of a theme pack
// (or, for a slideshow of several packs, of all of them), before any desktop's file is made.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "archive/components/theme_file.h"

// One picture of a slideshow and how long it shows.
struct TSlide {
    std::filesystem::path Picture;  // absolute
    uint32_t IntervalMs = 0;
};

// Which of the chosen desktops a registration is written for. A slideshow of several packs
// (--slideshow) goes to the desktops that play slideshow files; the packs of such a run are
// registered one by one with the others.
enum class TDesktopReach : uint8_t { drEveryDesktop, drSlideshowDesktops, drOtherDesktops };

struct TBackgroundRegistration {
    // Names every file of the registration, unique per pack folder (see RegistrationId), so
    // that a later run for the same folder replaces exactly its own files.
    std::u16string Id;
    std::u16string Title;                        // what the picker shows
    std::vector<std::filesystem::path> Packs;    // the packs it was made for, absolute
    std::vector<std::filesystem::path> Folders;  // the folders holding its pictures, absolute
    std::vector<TSlide> Slides;                  // one slide: that picture alone, no show
    // The picture that stands for the theme where a desktop shows a single one: the theme's
    // Wallpaper, else the first picture of the show.
    std::filesystem::path MainPicture;
    std::optional<TWallpaperPlacement> Placement;
    std::optional<TRgbColor> Color;
    TDesktopReach Reach = TDesktopReach::drEveryDesktop;
};
