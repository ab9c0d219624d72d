// Text put into a JSON document (RFC 8259).
#pragma once

#include <string>
#include <string_view>

// text as a JSON string, quotes included, in UTF-8: '"' and '\' escaped, every control
// character written as \uXXXX (or \n, \t...), unpaired surrogates replaced by U+FFFD.
std::string JsonString(std::u16string_view text);
