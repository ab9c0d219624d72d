#include "app/win32/form1.h"

// The Windows headers after windows.h, which they need.
#include <commctrl.h>
#include <shellapi.h>
#include <uxtheme.h>
#include <windowsx.h>

#include <algorithm>
#include <initializer_list>

#include "app/core/menu_commands.h"
#include "app/core/window_layout.h"
#include "app/core/window_texts.h"
#include "app/win32/label_control.h"
#include "app/win32/win32_text.h"
#include "util/environment.h"
#include "util/utf16_text.h"

namespace {

// Fixed size: a caption with the system menu and minimize, no maximize, no sizing border.
constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
constexpr DWORD kExStyle = 0;

// The worker's reports are waiting (posted by the core's wake-up).
constexpr UINT kReportsMessage = WM_APP + 1;

// Control ids, and the menu items' command ids: kFirstMenuCommand + their index in kMenuItems.
constexpr int kStatusLabelId = 1;
constexpr int kLinkLabelId = 2;
constexpr int kProgressBarId = 3;
constexpr UINT kFirstMenuCommand = 100;

// A control's rectangle in the window's client area at 96 DPI, from its place in its parents.
TRect within(const TRect& rect, std::initializer_list<TRect> parents) {
    TRect result = rect;
    for (const TRect& parent : parents) {
        result.Left += parent.Left;
        result.Top += parent.Top;
    }
    return result;
}

// The status label, widened to its panel as the window's creation does.
TRect statusLabelRect() {
    TRect rect = WindowLayout::lblDoExtract;
    rect.Width = WindowLayout::spnl1.Width;
    return within(rect, {WindowLayout::spnl1});
}

void place(HWND control, const TRect& rect, UINT dpi) {
    const TRect scaled = WindowLayout::Scaled(rect, static_cast<int>(dpi));
    MoveWindow(control, scaled.Left, scaled.Top, scaled.Width, scaled.Height, TRUE);
}

HFONT makeFont(const TFontFace& face, UINT dpi, BYTE charset) {
    return CreateFontW(-WindowLayout::Scaled(face.PixelHeight, static_cast<int>(dpi)), 0, 0, 0,
                       face.Bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE, charset,
                       OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                       DEFAULT_PITCH | FF_DONTCARE, wide(face.Family));
}

void fill(HDC dc, const RECT& rect, COLORREF colour) {
    SetDCBrushColor(dc, colour);
    FillRect(dc, &rect, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
}

COLORREF blend(COLORREF from, COLORREF to, int step, int steps) {
    const auto mix = [&](int a, int b) { return a + (b - a) * step / std::max(steps, 1); };
    return RGB(mix(GetRValue(from), GetRValue(to)), mix(GetGValue(from), GetGValue(to)),
               mix(GetBValue(from), GetBValue(to)));
}

// Queued paths are told apart by the user's locale, letter case ignored.
bool sameName(const std::u16string& a, const std::u16string& b) {
    return CompareStringEx(LOCALE_NAME_USER_DEFAULT, NORM_IGNORECASE, wide(a),
                           static_cast<int>(a.size()), wide(b), static_cast<int>(b.size()), nullptr,
                           nullptr, 0) == CSTR_EQUAL;
}

// A field of a PELMORA_WINDOW_LOG line: backslashes, tabs and line breaks escaped.
std::u16string logField(const std::u16string& text) {
    std::u16string escaped;
    for (const char16_t c : text) {
        switch (c) {
            case u'\\':
                escaped += u"\\\\";
                break;
            case u'\t':
                escaped += u"\\t";
                break;
            case u'\n':
                escaped += u"\\n";
                break;
            default:
                escaped += c;
        }
    }
    return escaped;
}

}  // namespace

TForm1::TForm1(TLook look, TFormServices services) : FLook(look), FServices(std::move(services)) {
    const std::u16string log = ReadEnvironment(u"PELMORA_WINDOW_LOG");
    FLog.assign(wide(log), log.size());
}

TForm1::~TForm1() {
    if (FHandle) DestroyWindow(FHandle);
    if (FWindowFont) DeleteObject(FWindowFont);
    if (FLinkFont) DeleteObject(FLinkFont);
    if (FMenuBrush) DeleteObject(FMenuBrush);
}

bool TForm1::Create(int show) {
    static const ATOM registered = [] {
        const HINSTANCE instance = GetModuleHandleW(nullptr);
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = windowProc;
        windowClass.hInstance = instance;
        windowClass.hIcon = static_cast<HICON>(
            LoadImageW(instance, L"MAINICON", IMAGE_ICON, GetSystemMetrics(SM_CXICON),
                       GetSystemMetrics(SM_CYICON), LR_DEFAULTCOLOR));
        windowClass.hIconSm = static_cast<HICON>(
            LoadImageW(instance, L"MAINICON", IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                       GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR));
        windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        windowClass.lpszClassName = kClassName;
        return RegisterClassExW(&windowClass);
    }();
    if (!registered) return false;
    const TSize client = WindowLayout::kClientSize;
    if (!CreateWindowExW(kExStyle, kClassName, wide(WindowCaption()), kStyle, CW_USEDEFAULT,
                         CW_USEDEFAULT, client.Width, client.Height, nullptr, nullptr,
                         GetModuleHandleW(nullptr), this)) {
        return false;
    }
    // Sized for the monitor it was made on, and centred there.
    const SIZE size = layout(GetDpiForWindow(FHandle));
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromWindow(FHandle, MONITOR_DEFAULTTOPRIMARY), &monitor);
    const RECT& work = monitor.rcWork;
    SetWindowPos(FHandle, nullptr, work.left + (work.right - work.left - size.cx) / 2,
                 work.top + (work.bottom - work.top - size.cy) / 2, size.cx, size.cy,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    ShowWindow(FHandle, show);
    UpdateWindow(FHandle);
    return true;
}

void TForm1::TakePacks(const std::vector<std::u16string>& packs) {
    FCore->WMDropFiles(packs);
    if (IsIconic(FHandle)) ShowWindow(FHandle, SW_RESTORE);
    SetForegroundWindow(FHandle);
}

LRESULT CALLBACK TForm1::windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* self =
            static_cast<TForm1*>(reinterpret_cast<const CREATESTRUCTW*>(lParam)->lpCreateParams);
        self->FHandle = window;
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto* self = reinterpret_cast<TForm1*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!self) return DefWindowProcW(window, message, wParam, lParam);
    if (message == WM_NCDESTROY) {
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        self->FHandle = nullptr;
        return DefWindowProcW(window, message, wParam, lParam);
    }
    return self->handle(message, wParam, lParam);
}

LRESULT TForm1::handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CREATE:
            FormCreate();
            return 0;
        case WM_DESTROY:
            FormDestroy();
            PostQuitMessage(0);
            return 0;
        case WM_DROPFILES:
            WMDropFiles(reinterpret_cast<HDROP>(wParam));
            return 0;
        case kReportsMessage:
            if (FCore) FCore->ApplyPostedReports([this](const TWindowState& s) { showState(s); });
            return 0;
        case kHandOverMessage:
            if (OnHandOver) OnHandOver();
            return 0;
        case WM_CONTEXTMENU:
            showMenu(lParam);
            return 0;
        case WM_MEASUREITEM: {
            auto& item = *reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
            if (item.CtlType != ODT_MENU) break;
            measureMenuItem(item);
            return TRUE;
        }
        case WM_DRAWITEM: {
            const auto& item = *reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
            if (item.CtlType != ODT_MENU) break;
            drawMenuItem(item);
            return TRUE;
        }
        case WM_COMMAND:
            if (LOWORD(wParam) == kLinkLabelId && HIWORD(wParam) == STN_CLICKED) Label1Click();
            return 0;
        case WM_ERASEBKGND:
            return 1;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            const HDC dc = BeginPaint(FHandle, &ps);
            paintBackground(dc);
            EndPaint(FHandle, &ps);
            return 0;
        }
        case kPaintBackgroundMessage:
            paintBackground(reinterpret_cast<HDC>(wParam));
            return 0;
        case WM_GETDPISCALEDSIZE: {
            // The size at the new DPI is exact, not the system's proportional guess.
            *reinterpret_cast<SIZE*>(lParam) = windowSize(static_cast<UINT>(wParam));
            return TRUE;
        }
        case WM_DPICHANGED: {
            const SIZE size = layout(HIWORD(wParam));
            const auto* suggested = reinterpret_cast<const RECT*>(lParam);
            SetWindowPos(FHandle, nullptr, suggested->left, suggested->top, size.cx, size.cy,
                         SWP_NOZORDER | SWP_NOACTIVATE);
            RedrawWindow(FHandle, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
            return 0;
        }
        default:
            break;
    }
    return DefWindowProcW(FHandle, message, wParam, lParam);
}

void TForm1::FormCreate() {
    DragAcceptFiles(FHandle, TRUE);
    FWakeTarget = FHandle;
    // The core's wake-up comes from the worker thread: a posted message, never waited for.
    FCore = std::make_unique<TWindowCore>(FServices, sameName, [this] {
        if (const HWND target = FWakeTarget.load()) PostMessageW(target, kReportsMessage, 0, 0);
    });

    const TLabelLook statusLook{FLook.Status, FLook.Status, false, false};
    lblDoExtract = CreateLabel(FHandle, kStatusLabelId, wide(kInitialStatus), statusLook);
    const TLabelLook linkLook{FLook.Link, FLook.LinkHover, FLook.LinkHoverUnderline, true};
    Label1 = CreateLabel(FHandle, kLinkLabelId, wide(kGalleryLinkText), linkLook);
    // pnl1, and with it the link, as the date gate says.
    ShowWindow(Label1, FCore->GalleryLinkVisible() ? SW_SHOWNA : SW_HIDE);

    ProgressBar1 =
        CreateWindowExW(0, PROGRESS_CLASSW, nullptr, WS_CHILD | WS_VISIBLE | PBS_SMOOTH, 0, 0, 0, 0,
                        FHandle, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kProgressBarId)),
                        GetModuleHandleW(nullptr), nullptr);
    // The bar is painted flat in the style's colours; the theme's animation has no part in it.
    SetWindowTheme(ProgressBar1, L"", L"");
    SendMessageW(ProgressBar1, PBM_SETRANGE32, 0, 100);
    SendMessageW(ProgressBar1, PBM_SETPOS, 0, 0);
    SetWindowSubclass(ProgressBar1, barProc, 1, reinterpret_cast<DWORD_PTR>(this));

    // The failure list: plain text (no "&" mnemonics), its lines as they are, up long enough
    // to be read.
    FToolTip = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                               WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT,
                               CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, FHandle, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
    SendMessageW(FToolTip, TTM_SETMAXTIPWIDTH, 0, SHRT_MAX);
    SendMessageW(FToolTip, TTM_SETDELAYTIME, TTDT_AUTOPOP, SHRT_MAX);

    buildMenu();
}

void TForm1::FormDestroy() {
    DragAcceptFiles(FHandle, FALSE);
    // No report reaches the window after this; those already posted die with it.
    FWakeTarget = nullptr;
    if (FCore) FCore->FormDestroy();
    if (pm1) DestroyMenu(pm1);
    pm1 = nullptr;
}

void TForm1::WMDropFiles(HDROP drop) {
    const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    std::vector<std::u16string> paths;
    paths.reserve(count);
    for (UINT index = 0; index < count; ++index) {
        const UINT length = DragQueryFileW(drop, index, nullptr, 0);
        std::wstring path(length + 1, L'\0');
        const UINT copied = DragQueryFileW(drop, index, path.data(), length + 1);
        paths.push_back(fromWide(path.data(), copied));
    }
    // The drop handle goes back before the run starts.
    DragFinish(drop);
    FCore->WMDropFiles(paths);
}

void TForm1::Label1Click() {
    FCore->Label1Click();
}

void TForm1::buildMenu() {
    pm1 = CreatePopupMenu();
    for (UINT index = 0; index < std::size(kMenuItems); ++index) {
        MENUITEMINFOW item{};
        item.cbSize = sizeof item;
        // Drawn by the window; the caption is kept as the item's string too, for screen
        // readers and for the keyboard.
        item.fMask = MIIM_FTYPE | MIIM_ID | MIIM_STRING | MIIM_DATA;
        item.fType = MFT_OWNERDRAW;
        item.wID = kFirstMenuCommand + index;
        item.dwItemData = index;
        item.dwTypeData = const_cast<wchar_t*>(wide(kMenuItems[index].Caption));
        InsertMenuItemW(pm1, index, TRUE, &item);
    }
    FMenuBrush = CreateSolidBrush(FLook.MenuBackground);
    MENUINFO info{};
    info.cbSize = sizeof info;
    info.fMask = MIM_BACKGROUND;
    info.hbrBack = FMenuBrush;
    SetMenuInfo(pm1, &info);
}

void TForm1::showMenu(LPARAM at) {
    POINT point{GET_X_LPARAM(at), GET_Y_LPARAM(at)};
    if (point.x == -1 && point.y == -1) {
        // From the keyboard (Shift+F10, the menu key): below the status label's middle.
        RECT label;
        GetWindowRect(lblDoExtract, &label);
        point = {(label.left + label.right) / 2, label.bottom};
    }
    const UINT command = static_cast<UINT>(
        TrackPopupMenuEx(pm1, TPM_RIGHTBUTTON | TPM_RETURNCMD, point.x, point.y, FHandle, nullptr));
    if (command >= kFirstMenuCommand && command < kFirstMenuCommand + std::size(kMenuItems)) {
        FCore->Command(kMenuItems[command - kFirstMenuCommand].Command);
    }
}

void TForm1::measureMenuItem(MEASUREITEMSTRUCT& item) {
    if (item.itemData >= std::size(kMenuItems)) return;
    const HDC dc = GetDC(FHandle);
    const HGDIOBJ old = SelectObject(dc, FWindowFont);
    RECT text{};
    DrawTextW(dc, wide(kMenuItems[item.itemData].Caption), -1, &text,
              DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(dc, old);
    ReleaseDC(FHandle, dc);
    const int dpi = static_cast<int>(FDpi);
    item.itemWidth = static_cast<UINT>(
        text.right + WindowLayout::Scaled(FLook.MenuItemLeft + FLook.MenuItemRight, dpi));
    item.itemHeight = static_cast<UINT>(
        text.bottom + WindowLayout::Scaled(FLook.MenuItemTop + FLook.MenuItemBottom, dpi));
}

void TForm1::drawMenuItem(const DRAWITEMSTRUCT& item) {
    if (item.itemData >= std::size(kMenuItems)) return;
    const char16_t* caption = kMenuItems[item.itemData].Caption;
    const bool selected = (item.itemState & ODS_SELECTED) != 0;
    fill(item.hDC, item.rcItem, selected ? FLook.MenuSelected : FLook.MenuBackground);
    const HGDIOBJ old = SelectObject(item.hDC, FWindowFont);
    SetBkMode(item.hDC, TRANSPARENT);
    SetTextColor(item.hDC, selected ? FLook.MenuSelectedText : FLook.MenuText);
    RECT text = item.rcItem;
    text.left += WindowLayout::Scaled(FLook.MenuItemLeft, static_cast<int>(FDpi));
    DrawTextW(item.hDC, wide(caption), -1, &text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    SelectObject(item.hDC, old);
    note({u"menu", caption});
}

SIZE TForm1::layout(UINT dpi) {
    FDpi = dpi ? dpi : USER_DEFAULT_SCREEN_DPI;
    const HFONT windowFont = makeFont(WindowLayout::kWindowFont, FDpi, DEFAULT_CHARSET);
    const HFONT linkFont = makeFont(WindowLayout::kLinkFont, FDpi, ANSI_CHARSET);
    place(lblDoExtract, statusLabelRect(), FDpi);
    place(Label1, within(WindowLayout::Label1, {WindowLayout::spnl1, WindowLayout::pnl1}), FDpi);
    place(ProgressBar1, WindowLayout::ProgressBar1, FDpi);
    SendMessageW(lblDoExtract, WM_SETFONT, reinterpret_cast<WPARAM>(windowFont), TRUE);
    SendMessageW(Label1, WM_SETFONT, reinterpret_cast<WPARAM>(linkFont), TRUE);
    // The old fonts go once nothing uses them any more.
    if (FWindowFont) DeleteObject(FWindowFont);
    if (FLinkFont) DeleteObject(FLinkFont);
    FWindowFont = windowFont;
    FLinkFont = linkFont;
    return windowSize(FDpi);
}

SIZE TForm1::windowSize(UINT dpi) const {
    const TSize client = WindowLayout::Scaled(WindowLayout::kClientSize, static_cast<int>(dpi));
    RECT rect{0, 0, client.Width, client.Height};
    AdjustWindowRectExForDpi(&rect, kStyle, FALSE, kExStyle, dpi);
    return {rect.right - rect.left, rect.bottom - rect.top};
}

void TForm1::paintBackground(HDC dc) const {
    RECT client;
    GetClientRect(FHandle, &client);
    fill(dc, client, FLook.Window);
    // spnl1: a vertical gradient from its top colour to its bottom one.
    const TRect panel = WindowLayout::Scaled(WindowLayout::spnl1, static_cast<int>(FDpi));
    for (int row = 0; row < panel.Height; ++row) {
        const RECT line{panel.Left, panel.Top + row, panel.Left + panel.Width, panel.Top + row + 1};
        fill(dc, line, blend(FLook.PanelTop, FLook.PanelBottom, row, panel.Height - 1));
    }
}

void TForm1::paintBar(HWND bar, HDC dc) const {
    RECT rect;
    GetClientRect(bar, &rect);
    fill(dc, rect, FLook.BarBorder);
    const int border = std::max(1, WindowLayout::Scaled(1, static_cast<int>(FDpi)));
    InflateRect(&rect, -border, -border);
    fill(dc, rect, FLook.BarBackground);
    const auto position = static_cast<int>(SendMessageW(bar, PBM_GETPOS, 0, 0));
    RECT chunk = rect;
    chunk.right = rect.left + (rect.right - rect.left) * std::clamp(position, 0, 100) / 100;
    if (chunk.right > chunk.left) fill(dc, chunk, FLook.BarChunk);
}

LRESULT CALLBACK TForm1::barProc(HWND bar, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                 DWORD_PTR self) {
    switch (message) {
        case WM_ERASEBKGND:
            return 1;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            const HDC dc = BeginPaint(bar, &ps);
            reinterpret_cast<const TForm1*>(self)->paintBar(bar, dc);
            EndPaint(bar, &ps);
            return 0;
        }
        case PBM_SETPOS: {
            const LRESULT previous = DefSubclassProc(bar, message, wParam, lParam);
            InvalidateRect(bar, nullptr, FALSE);
            return previous;
        }
        case WM_NCDESTROY:
            RemoveWindowSubclass(bar, barProc, id);
            break;
        default:
            break;
    }
    return DefSubclassProc(bar, message, wParam, lParam);
}

void TForm1::showState(const TWindowState& state) {
    SetWindowTextW(lblDoExtract, wide(state.Label));
    TOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = FHandle;
    tool.uId = reinterpret_cast<UINT_PTR>(lblDoExtract);
    tool.lpszText = const_cast<wchar_t*>(wide(state.ToolTip));
    if (!state.ToolTip.empty()) {
        SendMessageW(FToolTip, FToolTipShown ? TTM_UPDATETIPTEXTW : TTM_ADDTOOLW, 0,
                     reinterpret_cast<LPARAM>(&tool));
        FToolTipShown = true;
    } else if (FToolTipShown) {
        SendMessageW(FToolTip, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
        FToolTipShown = false;
    }
    SendMessageW(ProgressBar1, PBM_SETPOS, state.Bar, 0);
    note({u"state", state.Label, utf8ToUtf16(std::to_string(state.Bar)), state.ToolTip});
}

void TForm1::note(std::initializer_list<std::u16string> fields) const {
    if (FLog.empty()) return;
    std::u16string line;
    for (const auto& field : fields) {
        if (!line.empty()) line += u'\t';
        line += logField(field);
    }
    const std::string bytes = utf16ToUtf8(line + u'\n');
    const HANDLE file = CreateFileW(FLog.c_str(), FILE_APPEND_DATA,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
}
