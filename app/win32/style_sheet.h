// Reads the few things the Win32 window takes from the "Windows10 Blue" style sheet, the same
// sheet the Qt window applies: which style a sheet declares, and the colours and lengths of
// its rules. So both windows wear one set of colours, kept in one file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace StyleSheet {

// A colour as 0xRRGGBB.
using TColour = uint32_t;

struct TRule {
    std::string Selector;  // as written, spaces around it removed ("QLabel#Label1:hover")
    std::vector<std::pair<std::string, std::string>> Properties;  // name, value, in order
};

// The name in the sheet's leading "/* Style: NAME */", or empty when it declares none.
std::string DeclaredName(std::string_view sheet);

// The sheet's rules, comments left out. Text that is not a complete rule is ignored.
std::vector<TRule> Parse(std::string_view sheet);

// The value of `property` in the last rule of `selector` that sets it.
std::optional<std::string> Value(const std::vector<TRule>& rules, std::string_view selector,
                                 std::string_view property);

// Every "#rrggbb" colour of a value, in order: one for "color", the two stops of a
// "qlineargradient(...)", the colour of a border such as "1px solid #bcbcbc".
std::vector<TColour> Colours(std::string_view value);

// Every "Npx" length of a value, in order: "4px 28px 4px 24px" gives 4, 28, 4, 24.
std::vector<int> Lengths(std::string_view value);

}  // namespace StyleSheet
