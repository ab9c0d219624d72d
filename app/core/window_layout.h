// The window's layout as designed at 96 dots per inch, and the same layout for another pixel
// density. A view places its controls from here and draws them in the fonts named here.
#pragma once

struct TRect {
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
    bool operator==(const TRect&) const = default;
};

struct TSize {
    int Width = 0;
    int Height = 0;
    bool operator==(const TSize&) const = default;
};

struct TFontFace {
    const char16_t* Family;
    int PixelHeight;  // at 96 DPI
    bool Bold;
};

namespace WindowLayout {

inline constexpr int kDesignDpi = 96;

// The client area; the window cannot be resized.
inline constexpr TSize kClientSize{292, 123};
// Each control's place in its parent (named after the control, as the views name them).
inline constexpr TRect spnl1{0, 0, 292, 106};  // status panel, in the window
// The status label, in spnl1, as designed; creating the window widens it to spnl1's width.
inline constexpr TRect lblDoExtract{1, 40, 290, 13};
inline constexpr TRect pnl1{0, 82, 292, 24};           // link panel, in spnl1
inline constexpr TRect Label1{0, 0, 292, 19};          // gallery link, in pnl1
inline constexpr TRect ProgressBar1{0, 106, 292, 17};  // progress bar, in the window

inline constexpr TFontFace kWindowFont{u"Tahoma", 11, false};
inline constexpr TFontFace kLinkFont{u"Segoe Print", 11, true};

// A length at 96 DPI at `dpi`, rounded to the nearest pixel (halves up).
int Scaled(int length, int dpi);
// The rectangle at `dpi`. Its edges are scaled, not its size, so that controls that touch at
// 96 DPI still touch: at 144 DPI the bar's top is 159 and its bottom, the client's, is 185.
TRect Scaled(const TRect& rect, int dpi);
TSize Scaled(const TSize& size, int dpi);

}  // namespace WindowLayout
