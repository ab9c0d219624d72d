#include "desktop/xml_text.h"

#include "util/utf16_text.h"

namespace {

bool allowedInXml(char32_t c) {
    return c == 0x09 || c == 0x0A || c == 0x0D || (c >= 0x20 && c <= 0xD7FF) ||
           (c >= 0xE000 && c <= 0xFFFD) || c >= 0x10000;
}

}  // namespace

std::string XmlEscaped(std::u16string_view text) {
    std::u16string clean;
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (isHighSurrogate(c) && i + 1 < text.size() && isLowSurrogate(text[i + 1])) {
            clean += c;
            clean += text[++i];
        } else if (isHighSurrogate(c) || isLowSurrogate(c) || !allowedInXml(c)) {
            clean += char16_t(0xFFFD);
        } else {
            clean += c;
        }
    }
    std::string out;
    for (char c : utf16ToUtf8(clean)) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&apos;";
                break;
            default:
                out += c;
        }
    }
    return out;
}
