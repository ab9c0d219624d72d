// window_probe: looks at Pelmora's window from another process, as the system shows it to
// any program, for the tests that run the real window under Wine.
//   window_probe show [SECONDS]   waits for the window, then prints one "key=value" per line:
//                                 windows (how many), caption, dpi, client (WxH), origin (the
//                                 client area's top left on the screen), status (the status
//                                 label's text, read with WM_GETTEXT), status_rect, link
//                                 and link_rect (whether the gallery link is shown, and where);
//                                 rectangles as "left,top,width,height" on the screen
//   window_probe tooltip [SECONDS] waits for a tooltip to show and prints its text
//   window_probe close            closes the window as its close button does
//   window_probe close-after SECONDS FILE
//                                 closes the window as soon as FILE (an ASCII path) exists
//   window_probe gone [SECONDS]   waits until no window is left
// Exits 1 when the window does not come (or go) in time.
#include <windows.h>
// commctrl.h needs the types of windows.h.
#include <commctrl.h>

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

namespace {

// As app/win32/form1.h names them.
constexpr wchar_t kClassName[] = L"Pelmora.TForm1";
constexpr int kStatusLabelId = 1;
constexpr int kLinkLabelId = 2;

std::vector<HWND> windows() {
    std::vector<HWND> found;
    EnumWindows(
        [](HWND window, LPARAM list) -> BOOL {
            wchar_t name[64] = {};
            GetClassNameW(window, name, 64);
            if (std::wcscmp(name, kClassName) == 0 && IsWindowVisible(window)) {
                reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

std::string utf8(const std::wstring& text) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), bytes.data(), size,
                        nullptr, nullptr);
    return bytes;
}

// The window text as any program reads it (the system carries WM_GETTEXT across processes).
std::wstring textOf(HWND window) {
    DWORD_PTR length = 0;
    if (!SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 5000, &length)) {
        return {};
    }
    std::wstring text(length + 1, L'\0');
    DWORD_PTR copied = 0;
    SendMessageTimeoutW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()),
                        SMTO_ABORTIFHUNG, 5000, &copied);
    text.resize(copied);
    return text;
}

bool waitFor(bool present, double seconds) {
    for (int step = 0; step < static_cast<int>(seconds * 10); ++step) {
        if (windows().empty() != present) return true;
        Sleep(100);
    }
    return windows().empty() != present;
}

int show(double seconds) {
    if (!waitFor(true, seconds)) {
        std::puts("windows=0");
        return 1;
    }
    const std::vector<HWND> found = windows();
    const HWND window = found.front();
    RECT client;
    GetClientRect(window, &client);
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    std::printf("windows=%zu\n", found.size());
    std::printf("caption=%s\n", utf8(textOf(window)).c_str());
    std::printf("dpi=%u\n", GetDpiForWindow(window));
    std::printf("client=%ldx%ld\n", client.right - client.left, client.bottom - client.top);
    std::printf("origin=%ld,%ld\n", origin.x, origin.y);
    const HWND status = GetDlgItem(window, kStatusLabelId);
    RECT rect{};
    GetWindowRect(status, &rect);
    std::printf("status=%s\n", utf8(textOf(status)).c_str());
    std::printf("status_rect=%ld,%ld,%ld,%ld\n", rect.left, rect.top, rect.right - rect.left,
                rect.bottom - rect.top);
    const HWND link = GetDlgItem(window, kLinkLabelId);
    GetWindowRect(link, &rect);
    std::printf("link=%d\n", IsWindowVisible(link) ? 1 : 0);
    std::printf("link_rect=%ld,%ld,%ld,%ld\n", rect.left, rect.top, rect.right - rect.left,
                rect.bottom - rect.top);
    return 0;
}

// The visible tooltip's text, read with WM_GETTEXT (Wine keeps a shown tip's text as the
// tooltip window's text), its lines joined by "\n".
int tooltip(double seconds) {
    for (int step = 0; step <= static_cast<int>(seconds * 10); ++step) {
        HWND shown = nullptr;
        EnumWindows(
            [](HWND window, LPARAM found) -> BOOL {
                wchar_t name[64] = {};
                GetClassNameW(window, name, 64);
                if (std::wcscmp(name, TOOLTIPS_CLASSW) != 0 || !IsWindowVisible(window)) {
                    return TRUE;
                }
                *reinterpret_cast<HWND*>(found) = window;
                return FALSE;
            },
            reinterpret_cast<LPARAM>(&shown));
        if (shown) {
            std::wstring text = textOf(shown);
            for (size_t at = 0; (at = text.find(L'\n', at)) != std::wstring::npos; at += 2) {
                text.replace(at, 1, L"\\n");
            }
            std::printf("tooltip=%s\n", utf8(text).c_str());
            return 0;
        }
        Sleep(100);
    }
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    // Coordinates in the screen's own pixels, as the window, which is DPI aware, has them.
    SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
    const std::string command = argc > 1 ? argv[1] : "";
    const double seconds = argc > 2 ? std::atof(argv[2]) : 20.0;
    if (command == "show") return show(seconds);
    if (command == "close-after") {
        // As soon as the file appears: to close the window while it is busy.
        const std::wstring file =
            argc > 3 ? std::wstring(argv[3], argv[3] + std::strlen(argv[3])) : std::wstring();
        for (int step = 0; step < static_cast<int>(seconds * 200); ++step) {
            if (GetFileAttributesW(file.c_str()) != INVALID_FILE_ATTRIBUTES) {
                for (HWND window : windows()) PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0);
                return 0;
            }
            Sleep(5);
        }
        return 1;
    }
    if (command == "close") {
        for (HWND window : windows()) PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0);
        return 0;
    }
    if (command == "tooltip") return tooltip(seconds);
    if (command == "gone") return waitFor(false, seconds) ? 0 : 1;
    std::fputs("usage: window_probe show|tooltip|close|gone [SECONDS]\n", stderr);
    return 2;
}
