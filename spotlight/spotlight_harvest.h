// The Spotlight harvest: copies the larger pictures of the Windows Spotlight caches into the
// user's Pictures folder as ".jpg" files, sorted by width into a landscape folder (1920
// pixels wide) and a portrait folder (1080 pixels wide), then shows the result folder. The
// window's menu command and the command line both run this one harvest.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "spotlight/mount_table.h"

struct TSpotlightFolders {
    std::vector<std::u16string> Sources;  // the Spotlight caches, harvested in this order
    std::u16string Result;                // holds the landscape and portrait folders
    std::u16string Landscape() const;
    std::u16string Portrait() const;
};

// What could not be harvested: a cache (its path) or a picture (the file it was to become).
struct TSpotlightFailure {
    std::u16string Path;
    std::u16string Reason;
};

// What one cache gave.
struct TSpotlightCacheCount {
    std::u16string Source;
    size_t Large = 0;      // regular files from the size floor up to the size bound
    size_t Landscape = 0;  // of those, copied into the landscape folder
    size_t Portrait = 0;   // copied into the portrait folder
    size_t Oversized = 0;  // files beyond the size bound, left alone
    std::vector<TSpotlightFailure> Failures;
};

// Files smaller than this are not pictures worth keeping (icons, thumbnails).
constexpr int64_t kSpotlightSizeFloor = 100 * 1024;
// Nor are files larger than this: the cache's pictures are under 10 MB, and a bound keeps a
// huge (or sparse) file from filling the user's disk.
constexpr int64_t kSpotlightSizeBound = 64 * 1024 * 1024;

using TFolderOpener = std::function<bool(const std::u16string& folder)>;

// The harvest itself, run on the calling thread. For each cache: every entry that is a
// regular file in its own right (never a link, a folder, a FIFO or a device) from the size
// floor up to the size bound is measured from its header; one 1920 pixels wide is copied into
// the landscape folder, one 1080 pixels wide into the portrait folder, as NAME.jpg, replacing
// an earlier copy only once the new one is complete. Nothing else is copied, and nothing is
// written anywhere else: no staging folder, nothing removed that the harvest did not make.
// Before a cache is copied its pictures' sizes are checked against the free space of the
// folders they go to; when they do not fit, the cache fails as a whole and nothing of it is
// written. A cache that is missing or unreadable gives nothing. Then the result folder is
// opened with `openFolder` (when given). Once a stop is requested (StopRequested) the harvest
// ends after discarding the picture in hand, and opens nothing.
std::vector<TSpotlightCacheCount> DoSpotlight(const TSpotlightFolders& folders,
                                              const TFolderOpener& openFolder);

// The folder this user's harvest writes into: "Pictures/Spotlight" under USERPROFILE, or
// under the home folder where USERPROFILE is unset (POSIX).
std::u16string SpotlightResultFolder();

// The place of the cache below a Windows user's local application data folder.
extern const char16_t kSpotlightCacheBelowLocalAppData[];

// Every Spotlight cache this user's harvest reads. Where LOCALAPPDATA is set, the cache below
// it (whether it exists or not). On POSIX without it, the caches of the Windows systems among
// `mounts`: on each mount whose type may hold Windows (MayHoldWindows) and that no later
// mount hides, every existing "Users/*/AppData/Local/..." cache that lies on that file system
// itself (reached through no link, not on a file system mounted inside it), each found once,
// in the order of the table, by its path without links.
std::vector<std::u16string> FindSpotlightCaches(const std::vector<TMount>& mounts);

// The caches found among `mounts` and the result folder of this user.
TSpotlightFolders SpotlightFoldersFor(const std::vector<TMount>& mounts);
// The same for the system's own mounts.
TSpotlightFolders UserSpotlightFolders();
