// Windows: the environment gives each folder's root; an unset variable leaves the suffix
// alone, relative to the current drive's root. The caches lie below LOCALAPPDATA alone: there
// is no mount table to search.
#include "spotlight/spotlight_harvest.h"
#include "util/environment.h"

std::u16string SpotlightResultFolder() {
    return ReadEnvironment(u"USERPROFILE") + u"\\Pictures\\Spotlight";
}

std::vector<TMount> SystemMounts() {
    return {};
}

std::vector<std::u16string> FindSpotlightCaches(const std::vector<TMount>&) {
    std::u16string cache =
        ReadEnvironment(u"LOCALAPPDATA") + u"\\" + kSpotlightCacheBelowLocalAppData;
    for (char16_t& c : cache) {
        if (c == u'/') c = u'\\';
    }
    return {cache};
}
