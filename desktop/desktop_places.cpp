#include "desktop/desktop_places.h"

#include <fstream>
#include <stdexcept>
#include <string>
#include <system_error>

#include "archive/core/ab_file_system.h"
#include "util/environment.h"

namespace fs = std::filesystem;

namespace {

fs::path environmentPath(const char16_t* name) {
    return toFsPath(ReadEnvironment(name));
}

// An absolute XDG folder, else the fallback below HOME; empty without either.
fs::path baseFolder(const char16_t* variable, const fs::path& home, const char* fallback) {
    const fs::path value = environmentPath(variable);
    if (value.is_absolute()) return value;
    return home.empty() ? fs::path() : home / fallback;
}

}  // namespace

TDesktopPlaces UserDesktopPlaces() {
    TDesktopPlaces places;
    places.Home = environmentPath(u"HOME");
    if (!places.Home.is_absolute()) places.Home.clear();
    places.DataHome = baseFolder(u"XDG_DATA_HOME", places.Home, ".local/share");
    places.ConfigHome = baseFolder(u"XDG_CONFIG_HOME", places.Home, ".config");
    return places;
}

const fs::path& RequiredPlace(const fs::path& place) {
    if (place.empty()) throw std::runtime_error("no place for backgrounds: HOME is unset");
    return place;
}

fs::path PelmoraDataFolder(const TDesktopPlaces& places) {
    return RequiredPlace(places.DataHome) / "pelmora";
}

fs::path PicturesFolder(const TDesktopPlaces& places) {
    // Lines such as XDG_PICTURES_DIR="$HOME/Pictures": a path relative to HOME, or absolute.
    std::ifstream in(places.ConfigHome / "user-dirs.dirs");
    const std::string key = "XDG_PICTURES_DIR=\"";
    for (std::string line; std::getline(in, line);) {
        if (!line.starts_with(key) || !line.ends_with('"') || line.size() <= key.size()) continue;
        std::string value = line.substr(key.size(), line.size() - key.size() - 1);
        fs::path folder;
        if (value.starts_with("$HOME/")) {
            folder = places.Home / value.substr(6);
        } else if (value.starts_with('/')) {
            folder = value;
        }
        std::error_code error;
        if (!folder.empty() && fs::is_directory(folder, error)) return folder;
        break;
    }
    return places.Home / "Pictures";
}
