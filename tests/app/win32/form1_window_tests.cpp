// The Win32 window in this process (on a display: Wine makes no window without one): its
// controls and fonts follow the monitor's density, and a drop handle's paths reach the queue
// whole and in order.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "app/core/window_layout.h"
#include "app/core/window_texts.h"
#include "app/win32/form1.h"
// DROPFILES, after windows.h (through form1.h).
#include <shlobj.h>

// Rectangles printed as the layout writes them.
void PrintTo(const TRect& rect, std::ostream* out) {
    *out << "{" << rect.Left << ", " << rect.Top << ", " << rect.Width << ", " << rect.Height
         << "}";
}

namespace {

TRect clientRectOf(HWND control) {
    RECT rect;
    GetWindowRect(control, &rect);
    MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&rect), 2);
    return {rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top};
}

LOGFONTW fontOf(HWND control) {
    LOGFONTW font{};
    const auto handle = reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0));
    EXPECT_TRUE(handle && GetObjectW(handle, sizeof font, &font));
    return font;
}

SIZE windowSizeOf(HWND window) {
    RECT rect;
    GetWindowRect(window, &rect);
    return {rect.right - rect.left, rect.bottom - rect.top};
}

class Form1Test : public ::testing::Test {
protected:
    void SetUp() override {
        TFormServices services;
        services.RunExtractions = false;
        services.ShellOpen = [this](const std::u16string& target) { Opened.push_back(target); };
        Form1 = std::make_unique<TForm1>(SystemLook(), services);
        ASSERT_TRUE(Form1->Create(SW_HIDE));
    }
    void TearDown() override { Form1.reset(); }

    HWND control(int id) const { return GetDlgItem(Form1->Handle(), id); }

    std::unique_ptr<TForm1> Form1;
    std::vector<std::u16string> Opened;  // what the window asked the shell to open
};

TEST_F(Form1Test, FollowsTheMonitorsDensity) {
    const HWND window = Form1->Handle();
    for (const int dpi : {144, 192, 120, 96}) {
        SCOPED_TRACE(dpi);
        // The size the window asks for at the new density, and the one it takes.
        SIZE asked{};
        ASSERT_TRUE(
            SendMessageW(window, WM_GETDPISCALEDSIZE, dpi, reinterpret_cast<LPARAM>(&asked)));
        const TSize client = WindowLayout::Scaled(WindowLayout::kClientSize, dpi);
        RECT expected{0, 0, client.Width, client.Height};
        AdjustWindowRectExForDpi(&expected, GetWindowLongW(window, GWL_STYLE), FALSE,
                                 GetWindowLongW(window, GWL_EXSTYLE), dpi);
        EXPECT_EQ(asked.cx, expected.right - expected.left);
        EXPECT_EQ(asked.cy, expected.bottom - expected.top);
        RECT suggested{100, 50, 100 + asked.cx, 50 + asked.cy};
        SendMessageW(window, WM_DPICHANGED, MAKEWPARAM(dpi, dpi),
                     reinterpret_cast<LPARAM>(&suggested));
        const SIZE taken = windowSizeOf(window);
        EXPECT_EQ(taken.cx, asked.cx);
        EXPECT_EQ(taken.cy, asked.cy);

        // Every control at its scaled place; the status label as wide as its panel.
        EXPECT_EQ(clientRectOf(control(TForm1::kStatusLabelId)),
                  WindowLayout::Scaled(TRect{1, 40, 292, 13}, dpi));
        EXPECT_EQ(clientRectOf(control(TForm1::kLinkLabelId)),
                  WindowLayout::Scaled(TRect{0, 82, 292, 19}, dpi));
        EXPECT_EQ(clientRectOf(control(TForm1::kProgressBarId)),
                  WindowLayout::Scaled(WindowLayout::ProgressBar1, dpi));

        // The fonts made anew at the new size.
        const LOGFONTW status = fontOf(control(TForm1::kStatusLabelId));
        EXPECT_EQ(status.lfHeight, -WindowLayout::Scaled(11, dpi));
        EXPECT_STREQ(status.lfFaceName, L"Tahoma");
        EXPECT_EQ(status.lfWeight, FW_NORMAL);
        const LOGFONTW link = fontOf(control(TForm1::kLinkLabelId));
        EXPECT_EQ(link.lfHeight, -WindowLayout::Scaled(11, dpi));
        EXPECT_STREQ(link.lfFaceName, L"Segoe Print");
        EXPECT_EQ(link.lfWeight, FW_BOLD);
    }
}

struct ClickCase {
    const char* label;
    POINT release;  // where the button goes up, in the link's client area
    bool opens;
};

class LinkClickTest : public Form1Test, public ::testing::WithParamInterface<ClickCase> {};

TEST_P(LinkClickTest, OpensTheGalleryOnAClick) {
    const HWND link = control(TForm1::kLinkLabelId);
    SendMessageW(link, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 5));
    SendMessageW(link, WM_LBUTTONUP, 0, MAKELPARAM(GetParam().release.x, GetParam().release.y));
    if (GetParam().opens) {
        EXPECT_EQ(Opened, std::vector<std::u16string>{kGalleryAddress});
    } else {
        EXPECT_TRUE(Opened.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Clicks, LinkClickTest,
                         ::testing::Values(ClickCase{"Released", {12, 6}, true},
                                           // A press that slides off the link is no click.
                                           ClickCase{"SlidOff", {-5, 6}, false},
                                           ClickCase{"SlidBelow", {12, 400}, false}),
                         [](const auto& info) { return info.param.label; });

// A drop handle as the shell makes one: DROPFILES, then the paths in UTF-16, each ended by a
// null, and a null after the last.
HGLOBAL dropOf(const std::vector<std::wstring>& paths) {
    size_t characters = 1;
    for (const auto& path : paths) characters += path.size() + 1;
    const HGLOBAL memory = GlobalAlloc(GHND, sizeof(DROPFILES) + characters * sizeof(wchar_t));
    auto* drop = static_cast<DROPFILES*>(GlobalLock(memory));
    drop->pFiles = sizeof(DROPFILES);
    drop->fWide = TRUE;
    auto* at = reinterpret_cast<wchar_t*>(drop + 1);
    for (const auto& path : paths) {
        path.copy(at, path.size());
        at += path.size() + 1;
    }
    GlobalUnlock(memory);
    return memory;
}

TEST_F(Form1Test, QueuesTheDroppedPacksWholeAndInOrder) {
    // Longer than MAX_PATH, as long-path-aware Windows hands them over.
    const std::wstring deep =
        L"C:\\" + std::wstring(150, L'd') + L"\\" + std::wstring(150, L'e') + L"\\Deep.themepack";
    const std::vector<std::wstring> dropped{L"C:\\Packs\\Autumn.themepack", L"C:\\Packs\\notes.txt",
                                            L"D:\\\u00c9t\u00e9 \u65e5\u672c\\Winter.DeskThemePack",
                                            deep};
    SendMessageW(Form1->Handle(), WM_DROPFILES, reinterpret_cast<WPARAM>(dropOf(dropped)), 0);
    std::vector<std::u16string> expected;
    for (const auto* path : {&dropped[0], &dropped[2], &dropped[3]}) {
        expected.emplace_back(reinterpret_cast<const char16_t*>(path->c_str()), path->size());
    }
    EXPECT_EQ(Form1->Core().PackQueue()->Items(), expected);
}

}  // namespace
