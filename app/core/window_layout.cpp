#include "app/core/window_layout.h"

namespace WindowLayout {

int Scaled(int length, int dpi) {
    // Lengths and densities are small and positive; 64 bits keep the product exact anyway.
    const long long product = static_cast<long long>(length) * dpi;
    const long long half = kDesignDpi / 2;
    return static_cast<int>(product >= 0 ? (product + half) / kDesignDpi
                                         : -((-product + half) / kDesignDpi));
}

TRect Scaled(const TRect& rect, int dpi) {
    const int left = Scaled(rect.Left, dpi);
    const int top = Scaled(rect.Top, dpi);
    return {left, top, Scaled(rect.Left + rect.Width, dpi) - left,
            Scaled(rect.Top + rect.Height, dpi) - top};
}

TSize Scaled(const TSize& size, int dpi) {
    return {Scaled(size.Width, dpi), Scaled(size.Height, dpi)};
}

}  // namespace WindowLayout
