// Which members of a pack its theme puts on the desktop: the theme file among the members, the
// pictures of its slideshow in the show's order, and its main picture. The theme's paths name
// stored paths without regard to ASCII letter case, with "/" and "\" alike. Every answer costs
// time in proportion to the names and the theme file, however many there are of each.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "archive/components/theme_file.h"

// The members that can be a desktop background.
inline constexpr char16_t kBackgroundPictureMask[] = u"*.jpg;*.jpeg;*.png;*.bmp";

// Whether the name matches one of the masks (separated by ";").
bool MatchesAnyMask(std::u16string_view name, std::u16string_view masks);

// The pack's theme file among the stored names: the one at the pack's root, or else the first
// one anywhere; -1 when there is none.
int64_t ThemeMemberOf(const std::vector<std::u16string>& storedNames);

// The pictures of the theme's slideshow as indices into pictures (stored names), each once, in
// the show's order: those its ItemNPath entries name, in the order of N (pictures one entry
// names, in the pack's order); else those directly in its ImagesRootPath folder, in the pack's
// order. Empty when it names no picture of the pack either way.
std::vector<std::size_t> SlideshowPictures(const TThemeSlideshow& show,
                                           const std::vector<std::u16string>& pictures);

// The picture the theme's Wallpaper names, as an index into pictures; -1 when it names none.
int64_t WallpaperPicture(const TThemeFile& theme, const std::vector<std::u16string>& pictures);

// The theme's main picture, as an index into pictures: the first one its Wallpaper names, else
// the first of its slideshow, else the first of all; -1 when there are no pictures.
int64_t MainPicture(const TThemeFile& theme, const std::vector<std::u16string>& pictures);
