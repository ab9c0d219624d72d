// A one-line text label painted in the window's look on whatever its parent paints behind it:
// the status label and the gallery link. Its text is its window text (WM_SETTEXT, WM_GETTEXT),
// shown as it is: never a mnemonic, never markup. A link label shows the hand cursor, changes
// colour (and underlines itself) while the mouse is over it, and tells its parent of a click
// with WM_COMMAND (its control id, STN_CLICKED). A right-click goes to the parent as
// WM_CONTEXTMENU.
#pragma once

#include <windows.h>

struct TLabelLook {
    COLORREF Text;
    COLORREF HoverText;
    bool HoverUnderline;
    bool Link;
};

// The message a label sends its parent to have its background painted: wParam is the HDC,
// its origin moved so that the parent paints in its own client coordinates.
inline constexpr UINT kPaintBackgroundMessage = WM_APP + 10;

// Registers the label's window class once; answers its name.
const wchar_t* LabelClassName();

// A child label of `parent`. WM_SETFONT sets its font (the caller keeps the font alive).
HWND CreateLabel(HWND parent, int id, const wchar_t* text, const TLabelLook& look);
