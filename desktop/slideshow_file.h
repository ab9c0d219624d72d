// The slideshow file that GNOME's background (and MATE's, and Plasma's reader of GNOME's
// list) plays: <background> with a start time, then for each picture a <static> shown for
// its interval and a <transition> fading into the next, the last into the first.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "desktop/background_registration.h"

// How long a picture shows when its theme does not say: Windows' own default of 30 minutes.
inline constexpr uint32_t kDefaultSlideIntervalMs = 30 * 60 * 1000;
// The shortest time a picture shows: a theme's "Interval=1" would otherwise give a
// millisecond slide beside a two-second fade.
inline constexpr uint32_t kShortestSlideIntervalMs = 10 * 1000;
// The cross-fade from one picture to the next.
inline constexpr uint32_t kSlideFadeMs = 2000;

// The interval a theme's value gives a slide: the default when there is none or it is zero,
// at least the shortest.
uint32_t SlideIntervalMs(std::optional<uint32_t> themeIntervalMs);

// The slideshow of the slides in order, each shown for its interval.
std::string SlideshowXml(const std::vector<TSlide>& slides);
