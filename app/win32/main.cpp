// Pelmora: pulls the wallpapers out of Windows theme packs dropped on its window, or named on
// its command line (as Explorer's "Open with" does).
#include <windows.h>
// The Windows headers after windows.h, which they need.
#include <commctrl.h>
#include <objbase.h>
#include <shellapi.h>

#include <cwchar>

#include "app/core/hand_over.h"
#include "app/core/window_texts.h"
#include "app/win32/form1.h"
#include "app/win32/pack_channel.h"
#include "app/win32/visual_style.h"
#include "app/win32/win32_text.h"

namespace {

// The packs named on the command line, as full paths.
std::vector<std::u16string> packsFromCommandLine() {
    int count = 0;
    LPWSTR* words = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::u16string> arguments;
    for (int index = 1; words && index < count; ++index) {
        arguments.push_back(fromWide(words[index], std::wcslen(words[index])));
    }
    LocalFree(words);
    std::wstring here(MAX_PATH, L'\0');
    DWORD length = GetCurrentDirectoryW(static_cast<DWORD>(here.size()), here.data());
    if (length >= here.size()) {
        here.resize(length);
        length = GetCurrentDirectoryW(static_cast<DWORD>(here.size()), here.data());
    }
    here.resize(length < here.size() ? length : 0);
    return PacksFromArguments(arguments, fromWide(here.data(), here.size()));
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int show) {
    const std::vector<std::u16string> packs = packsFromCommandLine();
    const std::wstring channel = SessionChannelName();
    if (!packs.empty() && HandPacksToRunningWindow(channel, packs)) return 0;
    TPackChannel packChannel(channel);
    // Two starts at once: the one that lost the channel hands its packs to the other.
    if (!packChannel.Listen() && !packs.empty() && HandPacksToRunningWindow(channel, packs)) {
        return 0;
    }

    // The shell's verbs (Explorer, the browser) want COM on the thread that calls them.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_PROGRESS_CLASS | ICC_BAR_CLASSES};
    InitCommonControlsEx(&controls);

    const TLook look = RequestVisualStyle(kVisualStyleName);
    int status = 1;
    {
        TForm1 Form1(look);
        if (Form1.Create(show)) {
            Form1.OnHandOver = [&packChannel, &Form1] {
                packChannel.ServeBatches([&Form1](const std::vector<std::u16string>& handed) {
                    Form1.TakePacks(handed);
                });
            };
            packChannel.Start([window = Form1.Handle()] {
                PostMessageW(window, TForm1::kHandOverMessage, 0, 0);
            });
            if (!packs.empty()) Form1.Core().WMDropFiles(packs);
            MSG message;
            while (GetMessageW(&message, nullptr, 0, 0) > 0) {
                TranslateMessage(&message);
                DispatchMessageW(&message);
            }
            status = static_cast<int>(message.wParam);
        }
        // Callers still waiting keep their packs.
        packChannel.Stop();
    }
    if (SUCCEEDED(com)) CoUninitialize();
    return status;
}
