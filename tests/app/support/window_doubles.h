// Doubles for what the window's core asks of the world: a shell that only notes the folders and
// addresses it is asked to open, and a comparison of queued paths that needs no locale.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "app/core/window_core.h"

namespace windowdoubles {

// What the window asked of the shell.
struct ShellRecord {
    std::mutex lock;
    std::vector<std::u16string> folders;
    std::vector<std::u16string> addresses;
};

// Services that note in `record` what the window asks of the shell instead of starting
// anything; the rest as the window's own.
inline TFormServices recordingShell(ShellRecord& record) {
    TFormServices services;
    services.ExploreFolder = [&record](const std::u16string& folder) {
        std::lock_guard lock(record.lock);
        record.folders.push_back(folder);
        return true;
    };
    services.ShellOpen = [&record](const std::u16string& target) {
        std::lock_guard lock(record.lock);
        record.addresses.push_back(target);
    };
    return services;
}

// Letter case of A to Z ignored: what the tests need of a locale, whatever the machine's.
inline bool sameIgnoringAsciiCase(const std::u16string& a, const std::u16string& b) {
    return PackNames::AsciiLower(a) == PackNames::AsciiLower(b);
}

}  // namespace windowdoubles
