#include <windows.h>

#include "archive/cab/ab_code_page.h"

namespace pelmora::codepage {

std::u16string narrowToUtf16(std::string_view narrow) {
    if (narrow.empty()) return {};
    int n =
        MultiByteToWideChar(CP_ACP, 0, narrow.data(), static_cast<int>(narrow.size()), nullptr, 0);
    std::u16string out(static_cast<std::size_t>(n), u'\0');
    MultiByteToWideChar(CP_ACP, 0, narrow.data(), static_cast<int>(narrow.size()),
                        reinterpret_cast<wchar_t*>(out.data()), n);
    return out;
}

namespace {

bool isHighSurrogate(char16_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}
bool isLowSurrogate(char16_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

// A character beyond the 16-bit range has no place in a legacy code page: it stands as one
// "?", not as one for each half of its pair.
std::u16string oneMarkPerPair(std::u16string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (isHighSurrogate(text[i]) && i + 1 < text.size() && isLowSurrogate(text[i + 1])) {
            out += u'?';
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

}  // namespace

std::string utf16ToNarrow(std::u16string_view text) {
    if (text.empty()) return {};
    const bool utf8 = GetACP() == CP_UTF8;
    // Best fit would turn U+FF3C (a full-width backslash) into "\" and U+03A9 into "O": a
    // name must not change its meaning on its way into the library, so what does not fit is "?".
    const DWORD flags = utf8 ? 0 : WC_NO_BEST_FIT_CHARS;
    const std::u16string fitting = utf8 ? std::u16string(text) : oneMarkPerPair(text);
    auto* wide = reinterpret_cast<const wchar_t*>(fitting.data());
    const int length = static_cast<int>(fitting.size());
    int n = WideCharToMultiByte(CP_ACP, flags, wide, length, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_ACP, flags, wide, length, out.data(), n, nullptr, nullptr);
    return out;
}

}  // namespace pelmora::codepage
