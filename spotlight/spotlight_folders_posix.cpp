// POSIX: the Windows variables are honoured where they are set (a Windows-like environment);
// otherwise the home folder stands in for the profile, and the caches are looked for on the
// Windows systems that are mounted (a dual-boot partition, WSL's /mnt/c).
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>
#include <utility>

#include "spotlight/spotlight_harvest.h"
#include "util/environment.h"

namespace fs = std::filesystem;

namespace {

// Whether `path` is `folder` or lies below it, both written without links.
bool isWithin(const fs::path& path, const fs::path& folder) {
    auto [stop, unused] = std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
    // A trailing separator in folder leaves an empty last part.
    return stop == folder.end() || (std::next(stop) == folder.end() && stop->empty());
}

// A mount hides what an earlier mount shows at its place or below it: a later file system
// mounted on /mnt/c, or on /mnt, takes the place of the Windows partition mounted there first.
bool hiddenByALaterMount(const std::vector<TMount>& mounts, size_t index) {
    for (size_t later = index + 1; later < mounts.size(); ++later) {
        if (isWithin(mounts[index].Point, mounts[later].Point)) return true;
    }
    return false;
}

// root/Users/*/AppData/Local/<cache>, for each user folder that has one, by user name.
std::vector<fs::path> cachesBelow(const fs::path& root) {
    std::error_code error;
    std::vector<fs::path> users;
    for (fs::directory_iterator it(root / "Users", error), end; !error && it != end;
         it.increment(error)) {
        users.push_back(it->path());
    }
    std::sort(users.begin(), users.end());
    std::vector<fs::path> caches;
    for (const fs::path& user : users) {
        const fs::path cache = user / "AppData" / "Local" / kSpotlightCacheBelowLocalAppData;
        std::error_code ignored;
        if (fs::is_directory(cache, ignored)) caches.push_back(cache);
    }
    return caches;
}

struct FileIdentity {
    dev_t device;
    ino_t inode;
    auto operator<=>(const FileIdentity&) const = default;
};

bool identify(const fs::path& path, FileIdentity& identity) {
    struct stat info;
    if (stat(path.c_str(), &info) != 0) return false;
    identity = {info.st_dev, info.st_ino};
    return true;
}

}  // namespace

std::u16string SpotlightResultFolder() {
    std::u16string profile = ReadEnvironment(u"USERPROFILE");
    if (profile.empty()) profile = ReadEnvironment(u"HOME");
    return profile + u"/Pictures/Spotlight";
}

std::vector<TMount> SystemMounts() {
    std::ifstream in("/proc/self/mounts");
    std::ostringstream text;
    text << in.rdbuf();
    return ParseMountTable(text.str());
}

std::vector<std::u16string> FindSpotlightCaches(const std::vector<TMount>& mounts) {
    const std::u16string localAppData = ReadEnvironment(u"LOCALAPPDATA");
    if (!localAppData.empty()) {
        return {localAppData + u"/" + kSpotlightCacheBelowLocalAppData};
    }
    std::vector<std::u16string> caches;
    // A file system mounted twice (a bind mount) holds the same cache: harvest it once.
    std::set<FileIdentity> seen;
    for (size_t index = 0; index < mounts.size(); ++index) {
        const TMount& mount = mounts[index];
        if (!MayHoldWindows(mount.Type) || hiddenByALaterMount(mounts, index)) continue;
        std::error_code error;
        const fs::path root = fs::canonical(mount.Point, error);
        FileIdentity rootIdentity;
        if (error || !identify(root, rootIdentity)) continue;
        for (const fs::path& cache : cachesBelow(root)) {
            // A link on the way (a user folder, AppData) could lead to any folder of the
            // machine, and a file system mounted inside this one is not this one.
            const fs::path real = fs::canonical(cache, error);
            FileIdentity identity;
            if (error || !isWithin(real, root) || !identify(real, identity) ||
                identity.device != rootIdentity.device || !seen.insert(identity).second) {
                continue;
            }
            caches.push_back(real.u16string());
        }
    }
    return caches;
}
