// The window's look: the "Windows10 Blue" style, carried as the resource WINDOWSBLUE (the
// style sheet the Qt window applies), read into the colours and spacing this window paints
// with. Without it the window keeps the system's own colours.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

struct TLook {
    COLORREF Window;                 // the window's background
    COLORREF WindowText;             // its text
    COLORREF PanelTop, PanelBottom;  // spnl1's vertical gradient
    COLORREF Status;                 // lblDoExtract's text
    COLORREF Link, LinkHover;        // Label1's text, and while the mouse is over it
    bool LinkHoverUnderline;         // Label1 underlined while the mouse is over it
    COLORREF BarBackground, BarBorder, BarChunk;
    COLORREF MenuBackground, MenuText, MenuSelected, MenuSelectedText;
    // Space around a menu item's caption at 96 DPI.
    int MenuItemTop, MenuItemRight, MenuItemBottom, MenuItemLeft;
};

// The system's colours: the look of a window whose style is missing.
TLook SystemLook();

// The look a style sheet describes; what it leaves out keeps `base`'s value.
TLook LookFromStyleSheet(std::string_view sheet, const TLook& base);

// The style sheet of the style `name` (letter case ignored) among the program's resources,
// or nothing when the program carries no such style.
std::optional<std::string> FindStyleSheet(const std::u16string& name);

// Looks the style up; when it is missing, shows the box "Style 'NAME' not found" with a
// single Close button and answers the system's look.
TLook RequestVisualStyle(const std::u16string& name);
