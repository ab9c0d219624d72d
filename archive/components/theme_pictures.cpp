#include "archive/components/theme_pictures.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "archive/core/ab_text.h"
#include "archive/core/ab_utils.h"

namespace {

// The folder part of a stored name without its last separator: "a\\b\\c.jpg" gives "a\\b".
std::u16string_view storedFolderOf(std::u16string_view storedName) {
    const std::size_t slash = storedName.find_last_of(u"\\/");
    return slash == std::u16string_view::npos ? std::u16string_view() : storedName.substr(0, slash);
}

// A stored path or a theme's path as compared: "\" between folders, ASCII letters upper-case.
std::u16string comparable(std::u16string_view path) {
    std::u16string text = upperCaseAscii(path);
    FixSlashes(text);
    return text;
}

// A cabinet stores names of at most 255 bytes, so no longer path can be a member's.
constexpr std::size_t kLongestStoredName = 255;

// Every stored path a theme's path names: the whole path (without trailing separators) and each
// of its tails that starts after a separator or after a variable such as "%ThemeDir%" (which
// stands for a folder), comparable; only those short enough to be stored names, so that a
// hostile path costs no more than a plain one.
std::vector<std::u16string> namedPaths(std::u16string_view path) {
    std::u16string whole = comparable(path);
    while (!whole.empty() && whole.back() == u'\\') whole.pop_back();
    std::vector<std::u16string> named;
    if (whole.empty()) return named;
    if (whole.size() <= kLongestStoredName) named.push_back(whole);
    for (std::size_t at = whole.size(); at-- > 0 && whole.size() - at - 1 <= kLongestStoredName;)
        if (whole[at] == u'\\' || whole[at] == u'%') named.push_back(whole.substr(at + 1));
    return named;
}

// The pictures under each comparable stored path, in the pack's order.
class PictureIndex {
public:
    explicit PictureIndex(const std::vector<std::u16string>& pictures) {
        for (std::size_t i = 0; i < pictures.size(); ++i)
            FByPath[comparable(pictures[i])].push_back(i);
    }
    // The pictures the theme's path names that no earlier call gave, in the pack's order. Each
    // picture comes once however many paths name it.
    std::vector<std::size_t> namedOnce(std::u16string_view path) {
        std::vector<std::size_t> found;
        for (const std::u16string& stored : namedPaths(path)) {
            const auto hit = FByPath.find(stored);
            if (hit == FByPath.end()) continue;
            found.insert(found.end(), hit->second.begin(), hit->second.end());
            hit->second.clear();
        }
        std::sort(found.begin(), found.end());
        return found;
    }

private:
    std::unordered_map<std::u16string, std::vector<std::size_t>> FByPath;
};

}  // namespace

bool MatchesAnyMask(std::u16string_view name, std::u16string_view masks) {
    return anyMaskPiece(masks, [&](std::u16string_view mask) { return MatchFileName(name, mask); });
}

int64_t ThemeMemberOf(const std::vector<std::u16string>& storedNames) {
    int64_t found = -1;
    for (std::size_t i = 0; i < storedNames.size(); ++i) {
        if (!MatchFileName(storedNames[i], u"*.theme")) continue;
        if (found < 0) found = static_cast<int64_t>(i);
        if (storedFolderOf(storedNames[i]).empty()) return static_cast<int64_t>(i);
    }
    return found;
}

std::vector<std::size_t> SlideshowPictures(const TThemeSlideshow& show,
                                           const std::vector<std::u16string>& pictures) {
    std::vector<std::size_t> order;
    PictureIndex index(pictures);
    for (const std::u16string& path : show.ItemPaths) {
        const std::vector<std::size_t> named = index.namedOnce(path);
        order.insert(order.end(), named.begin(), named.end());
    }
    if (!order.empty() || show.ImagesRootPath.empty()) return order;
    const std::vector<std::u16string> roots = namedPaths(show.ImagesRootPath);
    const std::unordered_set<std::u16string> rootSet(roots.begin(), roots.end());
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        const std::u16string_view folder = storedFolderOf(pictures[i]);
        if (!folder.empty() && rootSet.contains(comparable(folder))) order.push_back(i);
    }
    return order;
}

int64_t WallpaperPicture(const TThemeFile& theme, const std::vector<std::u16string>& pictures) {
    if (theme.Wallpaper.empty()) return -1;
    const std::vector<std::size_t> named = PictureIndex(pictures).namedOnce(theme.Wallpaper);
    return named.empty() ? -1 : static_cast<int64_t>(named.front());
}

int64_t MainPicture(const TThemeFile& theme, const std::vector<std::u16string>& pictures) {
    if (pictures.empty()) return -1;
    if (const int64_t wallpaper = WallpaperPicture(theme, pictures); wallpaper >= 0)
        return wallpaper;
    const std::vector<std::size_t> show = SlideshowPictures(theme.Slideshow, pictures);
    return show.empty() ? 0 : static_cast<int64_t>(show.front());
}
