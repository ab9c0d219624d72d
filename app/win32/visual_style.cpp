#include "app/win32/visual_style.h"

#include <commctrl.h>

#include "app/core/window_texts.h"
#include "app/win32/style_sheet.h"
#include "util/utf16_text.h"

namespace {

COLORREF colourRef(StyleSheet::TColour colour) {
    return RGB((colour >> 16) & 0xff, (colour >> 8) & 0xff, colour & 0xff);
}

// The colours of `selector`'s `property`, at `index`.
void readColour(const std::vector<StyleSheet::TRule>& rules, std::string_view selector,
                std::string_view property, size_t index, COLORREF& colour) {
    const auto value = StyleSheet::Value(rules, selector, property);
    if (!value) return;
    const auto colours = StyleSheet::Colours(*value);
    if (index < colours.size()) colour = colourRef(colours[index]);
}

bool equalIgnoringCase(const std::u16string& a, const std::u16string& b) {
    return a.size() == b.size() &&
           CompareStringOrdinal(reinterpret_cast<const wchar_t*>(a.data()),
                                static_cast<int>(a.size()),
                                reinterpret_cast<const wchar_t*>(b.data()),
                                static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

// The program's style sheets: every RCDATA resource (WINDOWSBLUE among them).
BOOL CALLBACK collectSheet(HMODULE module, LPCWSTR type, LPWSTR name, LONG_PTR found) {
    const HRSRC resource = FindResourceW(module, name, type);
    const HGLOBAL loaded = resource ? LoadResource(module, resource) : nullptr;
    const void* bytes = loaded ? LockResource(loaded) : nullptr;
    if (bytes) {
        reinterpret_cast<std::vector<std::string>*>(found)->emplace_back(
            static_cast<const char*>(bytes), SizeofResource(module, resource));
    }
    return TRUE;
}

}  // namespace

TLook SystemLook() {
    TLook look{};
    look.Window = GetSysColor(COLOR_BTNFACE);
    look.WindowText = GetSysColor(COLOR_WINDOWTEXT);
    look.PanelTop = look.PanelBottom = look.Window;
    look.Status = look.Link = look.LinkHover = look.WindowText;
    look.LinkHoverUnderline = false;
    look.BarBackground = GetSysColor(COLOR_BTNFACE);
    look.BarBorder = GetSysColor(COLOR_BTNSHADOW);
    look.BarChunk = GetSysColor(COLOR_HIGHLIGHT);
    look.MenuBackground = GetSysColor(COLOR_MENU);
    look.MenuText = GetSysColor(COLOR_MENUTEXT);
    look.MenuSelected = GetSysColor(COLOR_HIGHLIGHT);
    look.MenuSelectedText = GetSysColor(COLOR_HIGHLIGHTTEXT);
    look.MenuItemTop = look.MenuItemBottom = 4;
    look.MenuItemLeft = look.MenuItemRight = 24;
    return look;
}

TLook LookFromStyleSheet(std::string_view sheet, const TLook& base) {
    const auto rules = StyleSheet::Parse(sheet);
    TLook look = base;
    readColour(rules, "QWidget#Form1", "background-color", 0, look.Window);
    readColour(rules, "QWidget#Form1", "color", 0, look.WindowText);
    readColour(rules, "QFrame#spnl1", "background-color", 0, look.PanelTop);
    look.PanelBottom = look.PanelTop;
    readColour(rules, "QFrame#spnl1", "background-color", 1, look.PanelBottom);
    readColour(rules, "QLabel#lblDoExtract", "color", 0, look.Status);
    readColour(rules, "QLabel#Label1", "color", 0, look.Link);
    look.LinkHover = look.Link;
    readColour(rules, "QLabel#Label1:hover", "color", 0, look.LinkHover);
    if (const auto decoration =
            StyleSheet::Value(rules, "QLabel#Label1:hover", "text-decoration")) {
        look.LinkHoverUnderline = *decoration == "underline";
    }
    readColour(rules, "QProgressBar#ProgressBar1", "background-color", 0, look.BarBackground);
    readColour(rules, "QProgressBar#ProgressBar1", "border", 0, look.BarBorder);
    readColour(rules, "QProgressBar#ProgressBar1::chunk", "background-color", 0, look.BarChunk);
    readColour(rules, "QMenu", "background-color", 0, look.MenuBackground);
    readColour(rules, "QMenu::item", "color", 0, look.MenuText);
    readColour(rules, "QMenu::item:selected", "background-color", 0, look.MenuSelected);
    readColour(rules, "QMenu::item:selected", "color", 0, look.MenuSelectedText);
    if (const auto padding = StyleSheet::Value(rules, "QMenu::item", "padding")) {
        // One to four lengths, as in CSS: all; vertical horizontal; top horizontal bottom;
        // top right bottom left.
        const auto px = StyleSheet::Lengths(*padding);
        if (!px.empty()) {
            look.MenuItemTop = px[0];
            look.MenuItemRight = px.size() > 1 ? px[1] : px[0];
            look.MenuItemBottom = px.size() > 2 ? px[2] : px[0];
            look.MenuItemLeft = px.size() > 3 ? px[3] : look.MenuItemRight;
        }
    }
    return look;
}

std::optional<std::string> FindStyleSheet(const std::u16string& name) {
    std::vector<std::string> sheets;
    EnumResourceNamesW(GetModuleHandleW(nullptr), RT_RCDATA, collectSheet,
                       reinterpret_cast<LONG_PTR>(&sheets));
    for (auto& sheet : sheets) {
        if (equalIgnoringCase(utf8ToUtf16(StyleSheet::DeclaredName(sheet)), name)) {
            return std::move(sheet);
        }
    }
    return std::nullopt;
}

TLook RequestVisualStyle(const std::u16string& name) {
    if (const auto sheet = FindStyleSheet(name)) return LookFromStyleSheet(*sheet, SystemLook());
    const std::u16string text = StyleNotFoundText(name);
    TaskDialog(nullptr, nullptr, reinterpret_cast<const wchar_t*>(WindowCaption()), nullptr,
               reinterpret_cast<const wchar_t*>(text.c_str()), TDCBF_CLOSE_BUTTON, TD_ERROR_ICON,
               nullptr);
    return SystemLook();
}
