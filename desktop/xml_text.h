// Text put into an XML document.
#pragma once

#include <string>
#include <string_view>

// Text with the five characters that XML reserves written as references, and characters
// XML 1.0 cannot hold at all (most control characters, unpaired surrogates) replaced by
// U+FFFD, as UTF-8.
std::string XmlEscaped(std::u16string_view text);
