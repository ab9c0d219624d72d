#include "spotlight/spotlight_harvest.h"

#include <algorithm>
#include <optional>

#include "spotlight/cache_file.h"
#include "spotlight/picture_width.h"
#include "util/stop_request.h"

namespace fs = std::filesystem;

namespace {

constexpr int kLandscapeWidth = 1920;
constexpr int kPortraitWidth = 1080;
constexpr uint64_t kMegabyte = 1 << 20;

fs::path pathOf(const std::u16string& text) {
    return fs::path(text);
}

std::u16string below(const std::u16string& folder, const char16_t* name) {
    return (pathOf(folder) / name).u16string();
}

std::u16string decimal(uint64_t value) {
    const std::string digits = std::to_string(value);
    return std::u16string(digits.begin(), digits.end());
}

// In the words and figures extraction uses: the need rounded up and the free space down, so
// that the figures never suggest the pictures fit when they do not.
std::u16string notEnoughSpace(uint64_t needed, uint64_t available) {
    return u"not enough free space: needs " +
           decimal(needed / kMegabyte + (needed % kMegabyte != 0 ? 1 : 0)) + u" MB, " +
           decimal(available / kMegabyte) + u" MB free";
}

// A picture of a cache and the file it is to become.
struct Pick {
    fs::path file;
    fs::path target;
    uint64_t size;
    int width;
};

int widthOf(const TCacheFile& file) {
    return PictureWidth([&file](uint64_t offset, uint8_t* out, size_t count) {
        return file.ReadAt(offset, out, count);
    });
}

// The entries of a cache, in the order of their names; none when it cannot be read.
std::vector<fs::path> entriesOf(const fs::path& cache) {
    std::vector<fs::path> entries;
    std::error_code error;
    for (fs::directory_iterator it(cache, error), end; !error && it != end; it.increment(error)) {
        entries.push_back(it->path());
    }
    std::sort(entries.begin(), entries.end(),
              [](const fs::path& a, const fs::path& b) { return a.native() < b.native(); });
    return entries;
}

// The room the picks need in each folder they go to, checked in full against each: the two
// folders normally share one disk.
std::optional<std::u16string> lackOfRoom(const std::vector<Pick>& picks) {
    uint64_t needed = 0;
    for (const Pick& pick : picks) needed += pick.size;
    std::vector<fs::path> checked;
    for (const Pick& pick : picks) {
        const fs::path folder = pick.target.parent_path();
        if (std::find(checked.begin(), checked.end(), folder) != checked.end()) continue;
        checked.push_back(folder);
        // Where the system cannot tell, the harvest goes ahead, as extraction does.
        std::error_code error;
        const fs::space_info space = fs::space(folder, error);
        if (!error && needed > space.available) return notEnoughSpace(needed, space.available);
    }
    return std::nullopt;
}

TSpotlightCacheCount harvestCache(const std::u16string& source, const TSpotlightFolders& folders) {
    TSpotlightCacheCount count;
    count.Source = source;
    // First a look at every entry, keeping no file open (a cache may hold thousands): what is
    // a picture for one of the two folders, and how much room the copies need.
    std::vector<Pick> picks;
    for (const fs::path& entry : entriesOf(pathOf(source))) {
        if (StopRequested()) return count;
        const std::unique_ptr<TCacheFile> file = TCacheFile::Open(entry, kSpotlightSizeFloor);
        if (!file) continue;
        if (file->Size() > uint64_t(kSpotlightSizeBound)) {
            ++count.Oversized;
            continue;
        }
        ++count.Large;
        const int width = widthOf(*file);
        if (width != kLandscapeWidth && width != kPortraitWidth) continue;
        fs::path target =
            pathOf(width == kLandscapeWidth ? folders.Landscape() : folders.Portrait()) /
            entry.filename();
        target += ".jpg";
        picks.push_back({entry, std::move(target), file->Size(), width});
    }
    if (const auto lack = lackOfRoom(picks)) {
        count.Failures.push_back({source, *lack});
        return count;
    }
    for (const Pick& pick : picks) {
        const std::unique_ptr<TCacheFile> file = TCacheFile::Open(pick.file);
        std::u16string reason;
        if (!file || file->Size() != pick.size || widthOf(*file) != pick.width) {
            reason = u"the cache file changed while the harvest read it";
        } else {
            reason = CopyCacheFile(*file, pick.size, pick.target);
        }
        if (StopRequested()) break;
        if (!reason.empty()) {
            count.Failures.push_back({pick.target.u16string(), reason});
        } else {
            ++(pick.width == kLandscapeWidth ? count.Landscape : count.Portrait);
        }
    }
    return count;
}

}  // namespace

const char16_t kSpotlightCacheBelowLocalAppData[] =
    u"Packages/Microsoft.Windows.ContentDeliveryManager_cw5n1h2txyewy/LocalState/Assets";

std::u16string TSpotlightFolders::Landscape() const {
    return below(Result, u"Horizontal");
}
std::u16string TSpotlightFolders::Portrait() const {
    return below(Result, u"Vertical");
}

std::vector<TSpotlightCacheCount> DoSpotlight(const TSpotlightFolders& folders,
                                              const TFolderOpener& openFolder) {
    for (const std::u16string& folder : {folders.Landscape(), folders.Portrait()}) {
        std::error_code ignored;
        fs::create_directories(pathOf(folder), ignored);
    }
    std::vector<TSpotlightCacheCount> counts;
    for (const std::u16string& source : folders.Sources) {
        if (StopRequested()) return counts;
        counts.push_back(harvestCache(source, folders));
    }
    if (openFolder && !StopRequested()) {
        openFolder(pathOf(folders.Result).make_preferred().u16string());
    }
    return counts;
}

TSpotlightFolders SpotlightFoldersFor(const std::vector<TMount>& mounts) {
    return {FindSpotlightCaches(mounts), SpotlightResultFolder()};
}

TSpotlightFolders UserSpotlightFolders() {
    return SpotlightFoldersFor(SystemMounts());
}
