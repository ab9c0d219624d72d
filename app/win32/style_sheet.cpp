#include "app/win32/style_sheet.h"

#include <cctype>

namespace StyleSheet {

namespace {

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) {
        text.remove_prefix(1);
    }
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) {
        text.remove_suffix(1);
    }
    return text;
}

// The sheet with each comment replaced by a space; an unclosed comment runs to the end.
std::string withoutComments(std::string_view sheet) {
    std::string text;
    text.reserve(sheet.size());
    for (size_t i = 0; i < sheet.size();) {
        if (sheet.compare(i, 2, "/*") == 0) {
            const size_t end = sheet.find("*/", i + 2);
            if (end == std::string_view::npos) break;
            text += ' ';
            i = end + 2;
            continue;
        }
        text += sheet[i++];
    }
    return text;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::string DeclaredName(std::string_view sheet) {
    sheet = trimmed(sheet);
    if (sheet.substr(0, 2) != "/*") return {};
    const size_t end = sheet.find("*/");
    if (end == std::string_view::npos) return {};
    std::string_view comment = trimmed(sheet.substr(2, end - 2));
    constexpr std::string_view kLead = "Style:";
    if (comment.substr(0, kLead.size()) != kLead) return {};
    return std::string(trimmed(comment.substr(kLead.size())));
}

std::vector<TRule> Parse(std::string_view sheet) {
    const std::string text = withoutComments(sheet);
    std::vector<TRule> rules;
    size_t at = 0;
    for (;;) {
        const size_t open = text.find('{', at);
        if (open == std::string::npos) break;
        const size_t close = text.find('}', open + 1);
        if (close == std::string::npos) break;
        TRule rule;
        rule.Selector = std::string(trimmed(std::string_view(text).substr(at, open - at)));
        std::string_view body = std::string_view(text).substr(open + 1, close - open - 1);
        while (!body.empty()) {
            const size_t end = body.find(';');
            const std::string_view declaration = body.substr(0, end);
            const size_t colon = declaration.find(':');
            if (colon != std::string_view::npos) {
                rule.Properties.emplace_back(std::string(trimmed(declaration.substr(0, colon))),
                                             std::string(trimmed(declaration.substr(colon + 1))));
            }
            if (end == std::string_view::npos) break;
            body.remove_prefix(end + 1);
        }
        rules.push_back(std::move(rule));
        at = close + 1;
    }
    return rules;
}

std::optional<std::string> Value(const std::vector<TRule>& rules, std::string_view selector,
                                 std::string_view property) {
    std::optional<std::string> value;
    for (const TRule& rule : rules) {
        if (rule.Selector != selector) continue;
        for (const auto& [name, text] : rule.Properties) {
            if (name == property) value = text;
        }
    }
    return value;
}

std::vector<TColour> Colours(std::string_view value) {
    std::vector<TColour> colours;
    for (size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '#' || i + 7 > value.size()) continue;
        TColour colour = 0;
        bool valid = true;
        for (size_t k = 1; k <= 6 && valid; ++k) {
            const int digit = hexDigit(value[i + k]);
            valid = digit >= 0;
            colour = colour << 4 | static_cast<TColour>(digit);
        }
        // "#rrggbb" only: a seventh hex digit is some other notation.
        if (valid && (i + 7 == value.size() || hexDigit(value[i + 7]) < 0)) {
            colours.push_back(colour);
            i += 6;
        }
    }
    return colours;
}

std::vector<int> Lengths(std::string_view value) {
    std::vector<int> lengths;
    size_t i = 0;
    while (i < value.size()) {
        if (!std::isdigit(static_cast<unsigned char>(value[i])) ||
            (i > 0 &&
             (std::isalnum(static_cast<unsigned char>(value[i - 1])) || value[i - 1] == '#'))) {
            ++i;
            continue;
        }
        int number = 0;
        size_t k = i;
        while (k < value.size() && std::isdigit(static_cast<unsigned char>(value[k])) &&
               number < 100000) {
            number = number * 10 + (value[k++] - '0');
        }
        if (value.compare(k, 2, "px") == 0) lengths.push_back(number);
        i = k;
    }
    return lengths;
}

}  // namespace StyleSheet
