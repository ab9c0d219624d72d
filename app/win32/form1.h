// The main window, drawn with the Win32 API: a status label, a progress bar and a date-gated
// gallery link on the "Windows10 Blue" panel, the owner-drawn right-click menu, the drop
// target. Everything it decides, says and runs is the core's (TWindowCore); this class only
// makes the controls, hands the core what the user did and draws the state it answers.
// Sizes follow the DPI of the monitor the window is on (per-monitor v2): every rectangle and
// font is made again from the core's 96-DPI layout when it changes.
#pragma once

#include <windows.h>
// shellapi.h (HDROP) needs the types of windows.h.
#include <shellapi.h>

#include <atomic>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "app/core/window_core.h"
#include "app/win32/visual_style.h"

class TForm1 {
public:
    // The window's class: another start of the program, and the tests, find it by it.
    static constexpr wchar_t kClassName[] = L"Pelmora.TForm1";
    // Posted by the hand-over channel when packs are waiting (OnHandOver runs).
    static constexpr UINT kHandOverMessage = WM_APP + 2;
    // The controls' ids (GetDlgItem), for the tests and tools that look at the window.
    static constexpr int kStatusLabelId = 1;
    static constexpr int kLinkLabelId = 2;
    static constexpr int kProgressBarId = 3;

    TForm1(TLook look, TFormServices services = {});
    ~TForm1();
    TForm1(const TForm1&) = delete;
    TForm1& operator=(const TForm1&) = delete;

    // Creates the window, centred on its monitor, and shows it with `show` (a ShowWindow
    // command). False when the window cannot be made.
    bool Create(int show);
    HWND Handle() const { return FHandle; }

    // Packs handed over by another start: queued as if dropped, and the window comes forward.
    void TakePacks(const std::vector<std::u16string>& packs);
    // Called on the UI thread when kHandOverMessage arrives.
    std::function<void()> OnHandOver;

    TWindowCore& Core() { return *FCore; }

private:
    static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);

    void FormCreate();
    void FormDestroy();
    void WMDropFiles(HDROP drop);
    void Label1Click();
    void buildMenu();
    void showMenu(LPARAM at);
    void measureMenuItem(MEASUREITEMSTRUCT& item);
    void drawMenuItem(const DRAWITEMSTRUCT& item);
    // Places the controls and makes the fonts for `dpi`; answers the window's size there.
    SIZE layout(UINT dpi);
    SIZE windowSize(UINT dpi) const;
    void paintBackground(HDC dc) const;
    void paintBar(HWND bar, HDC dc) const;
    static LRESULT CALLBACK barProc(HWND bar, UINT message, WPARAM wParam, LPARAM lParam,
                                    UINT_PTR id, DWORD_PTR self);
    // Draws the core's state: the label and its tooltip as plain text, the bar.
    void showState(const TWindowState& state);
    // Appends one line of tab-separated fields to PELMORA_WINDOW_LOG, when it is set.
    void note(std::initializer_list<std::u16string> fields) const;

    TLook FLook;
    TFormServices FServices;
    std::unique_ptr<TWindowCore> FCore;
    std::atomic<HWND> FWakeTarget{nullptr};
    HWND FHandle = nullptr;
    UINT FDpi = USER_DEFAULT_SCREEN_DPI;

    // Controls, named as in the window's layout. The panels spnl1 and pnl1 are painted, not
    // windows: spnl1 is the gradient behind the labels, pnl1 only places Label1.
    HWND lblDoExtract = nullptr;
    HWND Label1 = nullptr;
    HWND ProgressBar1 = nullptr;
    HWND FToolTip = nullptr;
    HMENU pm1 = nullptr;
    bool FToolTipShown = false;

    HFONT FWindowFont = nullptr;
    HFONT FLinkFont = nullptr;
    HBRUSH FMenuBrush = nullptr;

    // PELMORA_WINDOW_LOG: a file the window notes what it shows in (for tests).
    std::wstring FLog;
};
