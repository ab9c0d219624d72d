// The writing side of theme_file.h.
#include <string>
#include <string_view>

#include "archive/components/theme_file.h"
#include "util/utf16_text.h"
#include "util/utf7_text.h"

namespace {

constexpr char kLineEnd[] = "\r\n";

bool isAscii(std::u16string_view text) {
    for (char16_t c : text) {
        if (c > 0x7F) return false;
    }
    return true;
}

// The text a line can hold: control characters would end it or hide in it.
std::u16string lineSafe(std::u16string_view text) {
    std::u16string safe(text);
    for (char16_t& c : safe) {
        if (c < 0x20 || c == 0x7F) c = u' ';
    }
    return safe;
}

// Readers (ours, and Windows') take blanks off both ends of a value and one pair of double
// quotes around it: a value they would change is quoted.
std::string quotedWhenNeeded(std::string value) {
    const bool blankEnd = !value.empty() && (value.front() == ' ' || value.front() == '\t' ||
                                             value.back() == ' ' || value.back() == '\t');
    const bool quoted = value.size() >= 2 && value.front() == '"' && value.back() == '"';
    return blankEnd || quoted ? '"' + value + '"' : value;
}

class ThemeFileText {
public:
    void section(std::string_view name) {
        if (!FText.empty()) FText += kLineEnd;
        FText.append("[").append(name).append("]").append(kLineEnd);
    }
    void key(std::string_view name, const std::string& value) {
        FText.append(name).append("=").append(quotedWhenNeeded(value)).append(kLineEnd);
    }
    void key(std::string_view name, std::u16string_view value) {
        key(name, utf16ToUtf8(lineSafe(value)));
    }
    void comment(std::string_view text) { FText.append("; ").append(text).append(kLineEnd); }
    // The value's ".W" section, when the value needs one.
    void wideKey(std::string_view sectionName, std::string_view name, std::u16string_view value) {
        if (isAscii(value)) return;
        section(std::string(sectionName) + ".W");
        key(name, encodeUtf7(lineSafe(value)));
    }
    std::string take() { return std::move(FText); }

private:
    std::string FText;
};

// WallpaperStyle and TileWallpaper, the pair older versions of Windows read, for a position.
struct StylePair {
    const char* style;
    const char* tile;
};

StylePair stylePair(TWallpaperPlacement placement) {
    switch (placement) {
        case TWallpaperPlacement::wpCenter:
            return {"0", "0"};
        case TWallpaperPlacement::wpTile:
            return {"0", "1"};
        case TWallpaperPlacement::wpStretch:
            return {"2", "0"};
        case TWallpaperPlacement::wpFit:
            return {"6", "0"};
        case TWallpaperPlacement::wpFill:
            return {"10", "0"};
        case TWallpaperPlacement::wpSpan:
        default:
            return {"22", "0"};
    }
}

}  // namespace

std::string WriteThemeFile(const TThemeFile& theme) {
    ThemeFileText file;
    file.comment("Theme file for a Windows theme pack");
    file.section("Theme");
    if (!theme.DisplayName.empty()) file.key("DisplayName", theme.DisplayName);
    file.wideKey("Theme", "DisplayName", theme.DisplayName);

    constexpr char kDesktop[] = "Control Panel\\Desktop";
    file.section(kDesktop);
    if (!theme.Wallpaper.empty()) file.key("Wallpaper", theme.Wallpaper);
    if (theme.Placement) {
        const StylePair pair = stylePair(*theme.Placement);
        file.key("PicturePosition", std::to_string(static_cast<int>(*theme.Placement)));
        file.key("WallpaperStyle", std::string(pair.style));
        file.key("TileWallpaper", std::string(pair.tile));
    }
    file.wideKey(kDesktop, "Wallpaper", theme.Wallpaper);

    if (theme.Background) {
        const TRgbColor& c = *theme.Background;
        file.section("Control Panel\\Colors");
        file.key("Background", std::to_string(c.Red) + " " + std::to_string(c.Green) + " " +
                                   std::to_string(c.Blue));
    }

    const TThemeSlideshow& show = theme.Slideshow;
    if (show.Present) {
        file.section("Slideshow");
        if (show.IntervalMs) file.key("Interval", std::to_string(*show.IntervalMs));
        file.key("Shuffle", std::string(show.Shuffle ? "1" : "0"));
        if (!show.ImagesRootPath.empty()) file.key("ImagesRootPath", show.ImagesRootPath);
        for (size_t i = 0; i < show.ItemPaths.size(); ++i) {
            file.key("Item" + std::to_string(i) + "Path", show.ItemPaths[i]);
        }
        if (!show.RssFeed.empty()) file.key("RSSFeed", show.RssFeed);
    }

    file.section("VisualStyles");
    file.key("Path", std::string("%SystemRoot%\\resources\\Themes\\Aero\\Aero.msstyles"));
    file.key("ColorStyle", std::string("NormalColor"));
    file.key("Size", std::string("NormalSize"));

    file.section("MasterThemeSelector");
    file.key("MTSM", std::string("RJSPBS"));
    return file.take();
}
