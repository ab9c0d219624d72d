#include "desktop/slideshow_file.h"

#include <algorithm>

#include "desktop/xml_text.h"

namespace {

// "1800.0" or "1.5": seconds from milliseconds, without trailing zeros.
std::string seconds(uint32_t ms) {
    std::string text = std::to_string(ms / 1000);
    if (const uint32_t rest = ms % 1000) {
        std::string fraction = std::to_string(rest);
        fraction.insert(0, 3 - fraction.size(), '0');
        while (fraction.back() == '0') fraction.pop_back();
        text += "." + fraction;
    } else {
        text += ".0";
    }
    return text;
}

std::string element(const char* name, const std::string& content) {
    return std::string("    <") + name + ">" + content + "</" + name + ">\n";
}

}  // namespace

uint32_t SlideIntervalMs(std::optional<uint32_t> themeIntervalMs) {
    const uint32_t interval =
        themeIntervalMs && *themeIntervalMs > 0 ? *themeIntervalMs : kDefaultSlideIntervalMs;
    return std::max(interval, kShortestSlideIntervalMs);
}

std::string SlideshowXml(const std::vector<TSlide>& slides) {
    std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!-- Written by pelmora-extract -b, which takes it back when told to forget the pack. "
        "-->\n"
        "<background>\n"
        "  <starttime>\n"
        "    <year>2000</year>\n    <month>1</month>\n    <day>1</day>\n"
        "    <hour>0</hour>\n    <minute>0</minute>\n    <second>0</second>\n"
        "  </starttime>\n";
    for (size_t i = 0; i < slides.size(); ++i) {
        const std::string file = XmlEscaped(slides[i].Picture.u16string());
        const std::string next = XmlEscaped(slides[(i + 1) % slides.size()].Picture.u16string());
        xml += "  <static>\n" + element("duration", seconds(slides[i].IntervalMs)) +
               element("file", file) + "  </static>\n";
        xml += "  <transition type=\"overlay\">\n" + element("duration", seconds(kSlideFadeMs)) +
               element("from", file) + element("to", next) + "  </transition>\n";
    }
    return xml + "</background>\n";
}
