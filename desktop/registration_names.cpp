#include "desktop/registration_names.h"

#include <cstdint>

#include "util/utf16_text.h"

namespace {

constexpr char16_t kPrefix[] = u"pelmora-";
constexpr size_t kHashDigits = 12;
// "pelmora-", the text, "-", the hash digits, ".xml".
constexpr size_t kLongestText =
    kLongestFileNameBytes - (sizeof(kPrefix) / 2 - 1) - 1 - kHashDigits - 4;

size_t utf8Bytes(char32_t c) {
    return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
}

// FNV-1a, 64 bits: a stable hash that needs no table.
uint64_t hashOf(std::u16string_view text) {
    uint64_t hash = 0xCBF29CE484222325ull;
    for (char c : utf16ToUtf8(text)) {
        hash ^= static_cast<uint8_t>(c);
        hash *= 0x100000001B3ull;
    }
    return hash;
}

bool unfitInName(char16_t c) {
    return c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F) ||
           std::u16string_view(u"/\\:*?\"<>|").find(c) != std::u16string_view::npos;
}

}  // namespace

std::u16string CutToUtf8Bytes(std::u16string_view text, size_t maxBytes) {
    size_t bytes = 0;
    size_t end = 0;
    while (end < text.size()) {
        const bool pair =
            isHighSurrogate(text[end]) && end + 1 < text.size() && isLowSurrogate(text[end + 1]);
        // An unpaired surrogate is written as U+FFFD, three bytes.
        const size_t size = pair ? 4 : utf8Bytes(text[end]);
        if (bytes + size > maxBytes) break;
        bytes += size;
        end += pair ? 2 : 1;
    }
    return std::u16string(text.substr(0, end));
}

std::u16string RegistrationId(std::u16string_view text, std::u16string_view identity) {
    std::u16string id;
    for (char16_t c : CutToUtf8Bytes(text, kLongestText)) id += unfitInName(c) ? u'_' : c;
    constexpr char16_t kDigits[] = u"0123456789abcdef";
    const uint64_t hash = hashOf(identity);
    id += u'-';
    for (size_t i = kHashDigits; i-- > 0;) id += kDigits[(hash >> (4 * i)) & 0x0F];
    return id;
}

std::u16string RegistrationFileStem(std::u16string_view id) {
    return kPrefix + std::u16string(id);
}
