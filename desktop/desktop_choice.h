// Which desktops a registration is written for: those the session names, those the user
// names, or all of them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The desktops that have a per-user place for backgrounds, or (XFCE) a picker that browses
// folders. Budgie reads GNOME's list and counts as GNOME.
enum class TDesktop : uint8_t { dkGnome, dkMate, dkPlasma, dkCinnamon, dkXfce };

inline constexpr TDesktop kAllDesktops[] = {TDesktop::dkGnome, TDesktop::dkMate, TDesktop::dkPlasma,
                                            TDesktop::dkCinnamon, TDesktop::dkXfce};

// The desktop's name as people know it: "GNOME", "MATE", "KDE Plasma", "Cinnamon", "XFCE".
const char* DesktopName(TDesktop desktop);

// The desktops named in XDG_CURRENT_DESKTOP (a ":"-separated list such as "ubuntu:GNOME",
// "Budgie:GNOME", "KDE", "X-Cinnamon"), in the order of kAllDesktops; every desktop when the
// value is empty or names none of them. Names compare without regard to letter case.
std::vector<TDesktop> SessionDesktops(std::u16string_view currentDesktop);

// The desktops of a "--desktop" list: names separated by ",", each one of gnome, budgie,
// kde (or plasma), mate, cinnamon (or x-cinnamon), xfce, or "all"; letter case does not
// matter. Nothing when the list is empty or names something else.
std::optional<std::vector<TDesktop>> ListedDesktops(std::u16string_view list);

// The names a "--desktop" list may hold, for messages and help: "gnome, budgie, kde, ...".
extern const char kDesktopNames[];
