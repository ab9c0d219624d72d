#include "desktop/desktop_choice.h"

#include <algorithm>

namespace {

struct KnownName {
    const char* name;
    TDesktop desktop;
};

// The names sessions put in XDG_CURRENT_DESKTOP and users put in --desktop.
constexpr KnownName kNames[] = {
    {"gnome", TDesktop::dkGnome},       {"budgie", TDesktop::dkGnome},
    {"mate", TDesktop::dkMate},         {"kde", TDesktop::dkPlasma},
    {"plasma", TDesktop::dkPlasma},     {"x-cinnamon", TDesktop::dkCinnamon},
    {"cinnamon", TDesktop::dkCinnamon}, {"xfce", TDesktop::dkXfce},
};

// The name in ASCII lower case; a name with other characters is none of ours.
std::string lowerAscii(std::u16string_view name) {
    std::string lower;
    for (char16_t c : name) {
        if (c >= 0x80) return {};
        lower += static_cast<char>(c >= u'A' && c <= u'Z' ? c - u'A' + u'a' : c);
    }
    return lower;
}

std::optional<TDesktop> desktopNamed(std::u16string_view name) {
    const std::string lower = lowerAscii(name);
    for (const KnownName& known : kNames) {
        if (lower == known.name) return known.desktop;
    }
    return {};
}

// The pieces of text between separators, empty ones included.
std::vector<std::u16string_view> split(std::u16string_view text, char16_t separator) {
    std::vector<std::u16string_view> pieces;
    for (size_t start = 0;;) {
        const size_t end = text.find(separator, start);
        pieces.push_back(text.substr(start, end - start));
        if (end == std::u16string_view::npos) return pieces;
        start = end + 1;
    }
}

// The desktops in the order of kAllDesktops, each once.
std::vector<TDesktop> inOrder(const std::vector<TDesktop>& chosen) {
    std::vector<TDesktop> ordered;
    for (TDesktop desktop : kAllDesktops) {
        if (std::find(chosen.begin(), chosen.end(), desktop) != chosen.end()) {
            ordered.push_back(desktop);
        }
    }
    return ordered;
}

}  // namespace

const char kDesktopNames[] = "gnome, budgie, kde, plasma, mate, cinnamon, xfce, all";

const char* DesktopName(TDesktop desktop) {
    switch (desktop) {
        case TDesktop::dkMate:
            return "MATE";
        case TDesktop::dkPlasma:
            return "KDE Plasma";
        case TDesktop::dkCinnamon:
            return "Cinnamon";
        case TDesktop::dkXfce:
            return "XFCE";
        case TDesktop::dkGnome:
            break;
    }
    return "GNOME";
}

std::vector<TDesktop> SessionDesktops(std::u16string_view currentDesktop) {
    std::vector<TDesktop> named;
    for (std::u16string_view name : split(currentDesktop, u':')) {
        if (const auto desktop = desktopNamed(name)) named.push_back(*desktop);
    }
    if (named.empty()) return {std::begin(kAllDesktops), std::end(kAllDesktops)};
    return inOrder(named);
}

std::optional<std::vector<TDesktop>> ListedDesktops(std::u16string_view list) {
    std::vector<TDesktop> named;
    for (std::u16string_view name : split(list, u',')) {
        if (lowerAscii(name) == "all") {
            named.assign(std::begin(kAllDesktops), std::end(kAllDesktops));
            continue;
        }
        const auto desktop = desktopNamed(name);
        if (!desktop) return {};
        named.push_back(*desktop);
    }
    return inOrder(named);
}
