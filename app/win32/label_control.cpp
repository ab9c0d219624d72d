#include "app/win32/label_control.h"

#include <memory>

namespace {

struct TLabel {
    TLabelLook Look{};
    HFONT Font = nullptr;       // the caller's
    HFONT HoverFont = nullptr;  // ours: Font underlined
    bool Hover = false;
    bool Pressed = false;
};

TLabel* labelOf(HWND window) {
    return reinterpret_cast<TLabel*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

void setFont(HWND window, TLabel& label, HFONT font) {
    label.Font = font;
    if (label.HoverFont) DeleteObject(label.HoverFont);
    label.HoverFont = nullptr;
    LOGFONTW description{};
    if (label.Look.Link && label.Look.HoverUnderline && font &&
        GetObjectW(font, sizeof description, &description)) {
        description.lfUnderline = TRUE;
        label.HoverFont = CreateFontIndirectW(&description);
    }
    InvalidateRect(window, nullptr, FALSE);
}

void paint(HWND window, const TLabel& label) {
    PAINTSTRUCT ps;
    const HDC screen = BeginPaint(window, &ps);
    RECT client;
    GetClientRect(window, &client);
    // Drawn off screen first, so a changing text never flickers.
    const HDC dc = CreateCompatibleDC(screen);
    const HBITMAP bitmap = CreateCompatibleBitmap(screen, client.right, client.bottom);
    const HGDIOBJ oldBitmap = SelectObject(dc, bitmap);

    const HWND parent = GetParent(window);
    POINT origin{0, 0};
    MapWindowPoints(window, parent, &origin, 1);
    SetViewportOrgEx(dc, -origin.x, -origin.y, nullptr);
    SendMessageW(parent, kPaintBackgroundMessage, reinterpret_cast<WPARAM>(dc), 0);
    SetViewportOrgEx(dc, 0, 0, nullptr);

    const bool hover = label.Look.Link && label.Hover;
    const HFONT font = hover && label.HoverFont ? label.HoverFont : label.Font;
    const HGDIOBJ oldFont = font ? SelectObject(dc, font) : nullptr;
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, hover ? label.Look.HoverText : label.Look.Text);
    const int length = GetWindowTextLengthW(window);
    std::unique_ptr<wchar_t[]> text(new wchar_t[length + 1]);
    const int read = GetWindowTextW(window, text.get(), length + 1);
    DrawTextW(dc, text.get(), read, &client, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    if (oldFont) SelectObject(dc, oldFont);

    BitBlt(screen, 0, 0, client.right, client.bottom, dc, 0, 0, SRCCOPY);
    SelectObject(dc, oldBitmap);
    DeleteObject(bitmap);
    DeleteDC(dc);
    EndPaint(window, &ps);
}

LRESULT CALLBACK labelProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    TLabel* label = labelOf(window);
    switch (message) {
        case WM_NCCREATE: {
            const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
            auto* made = new TLabel;
            made->Look = *static_cast<const TLabelLook*>(create->lpCreateParams);
            SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(made));
            break;
        }
        case WM_NCDESTROY:
            if (label) {
                if (label->HoverFont) DeleteObject(label->HoverFont);
                delete label;
                SetWindowLongPtrW(window, GWLP_USERDATA, 0);
            }
            break;
        case WM_SETFONT:
            if (label) setFont(window, *label, reinterpret_cast<HFONT>(wParam));
            return 0;
        case WM_GETFONT:
            return reinterpret_cast<LRESULT>(label ? label->Font : nullptr);
        case WM_SETTEXT: {
            const LRESULT result = DefWindowProcW(window, message, wParam, lParam);
            InvalidateRect(window, nullptr, FALSE);
            return result;
        }
        case WM_ERASEBKGND:
            return 1;
        case WM_PAINT:
            if (label) {
                paint(window, *label);
                return 0;
            }
            break;
        case WM_SETCURSOR:
            if (label && label->Look.Link && LOWORD(lParam) == HTCLIENT) {
                SetCursor(LoadCursorW(nullptr, IDC_HAND));
                return TRUE;
            }
            break;
        case WM_MOUSEMOVE:
            if (label && label->Look.Link && !label->Hover) {
                label->Hover = true;
                TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, window, 0};
                TrackMouseEvent(&track);
                InvalidateRect(window, nullptr, FALSE);
            }
            break;
        case WM_MOUSELEAVE:
            if (label && label->Hover) {
                label->Hover = false;
                InvalidateRect(window, nullptr, FALSE);
            }
            return 0;
        case WM_LBUTTONDOWN:
            if (label && label->Look.Link) {
                label->Pressed = true;
                SetCapture(window);
                return 0;
            }
            break;
        case WM_LBUTTONUP:
            if (label && label->Pressed) {
                label->Pressed = false;
                ReleaseCapture();
                RECT client;
                GetClientRect(window, &client);
                const POINT at{static_cast<short>(LOWORD(lParam)),
                               static_cast<short>(HIWORD(lParam))};
                // A press that slides off the link before it is let go is no click.
                if (PtInRect(&client, at)) {
                    SendMessageW(GetParent(window), WM_COMMAND,
                                 MAKEWPARAM(GetDlgCtrlID(window), STN_CLICKED),
                                 reinterpret_cast<LPARAM>(window));
                }
                return 0;
            }
            break;
        case WM_CAPTURECHANGED:
            if (label) label->Pressed = false;
            break;
        default:
            break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

const wchar_t* LabelClassName() {
    static const wchar_t* const name = [] {
        static constexpr wchar_t kName[] = L"Pelmora.Label";
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = labelProc;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        windowClass.lpszClassName = kName;
        RegisterClassExW(&windowClass);
        return kName;
    }();
    return name;
}

HWND CreateLabel(HWND parent, int id, const wchar_t* text, const TLabelLook& look) {
    return CreateWindowExW(0, LabelClassName(), text, WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, parent,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                           GetModuleHandleW(nullptr), const_cast<TLabelLook*>(&look));
}
