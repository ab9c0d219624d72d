#include "desktop/background_list.h"

#include "desktop/xml_text.h"

namespace {

std::string element(const char* name, const std::string& content) {
    return std::string("    <") + name + ">" + content + "</" + name + ">\n";
}

}  // namespace

const char* BackgroundOptionsName(std::optional<TWallpaperPlacement> placement) {
    switch (placement.value_or(TWallpaperPlacement::wpFill)) {
        case TWallpaperPlacement::wpCenter:
            return "centered";
        case TWallpaperPlacement::wpTile:
            return "wallpaper";
        case TWallpaperPlacement::wpStretch:
            return "stretched";
        case TWallpaperPlacement::wpFit:
            return "scaled";
        case TWallpaperPlacement::wpSpan:
            return "spanned";
        case TWallpaperPlacement::wpFill:
            break;
    }
    return "zoom";
}

std::string HexColor(std::optional<TRgbColor> color) {
    const TRgbColor c = color.value_or(TRgbColor{});
    constexpr char kDigits[] = "0123456789abcdef";
    std::string text = "#";
    for (uint8_t part : {c.Red, c.Green, c.Blue}) {
        text += kDigits[part >> 4];
        text += kDigits[part & 0x0F];
    }
    return text;
}

std::string BackgroundListXml(std::string_view documentType, std::u16string_view name,
                              const std::filesystem::path& file,
                              std::optional<TWallpaperPlacement> placement,
                              std::optional<TRgbColor> color) {
    const std::string shade = HexColor(color);
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE wallpapers SYSTEM \"" +
           std::string(documentType) +
           "\">\n"
           "<!-- Written by pelmora-extract -b, which takes it back when told to forget the pack. "
           "-->\n"
           "<wallpapers>\n"
           "  <wallpaper deleted=\"false\">\n" +
           element("name", XmlEscaped(name)) + element("filename", XmlEscaped(file.u16string())) +
           element("options", BackgroundOptionsName(placement)) + element("shade_type", "solid") +
           element("pcolor", shade) + element("scolor", shade) +
           "  </wallpaper>\n"
           "</wallpapers>\n";
}
