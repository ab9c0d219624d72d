#include "cli/pack_extraction.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <system_error>

#include "archive/components/ab_pack_extraction.h"
#include "archive/components/theme_pictures.h"
#include "archive/core/ab_exceptions.h"
#include "archive/core/ab_file_system.h"
#include "archive/core/ab_messages.h"
#include "archive/core/ab_stream.h"
#include "archive/core/ab_text.h"
#include "archive/core/ab_utils.h"
#include "cli/desktop_backgrounds.h"
#include "util/common_func.h"
#include "util/errors.h"
#include "util/printable_text.h"
#include "util/stop_request.h"
#include "util/utf16_text.h"

namespace {

constexpr char kProgram[] = "pelmora-extract: ";

std::string utf8(const std::u16string& text) {
    return utf16ToUtf8(text);
}

std::string twoDigits(int value) {
    return std::string(value < 10 ? "0" : "") + std::to_string(value);
}

// "2026-12-10 14:55:30" from a DOS date and time.
std::string dosDateTimeText(uint16_t date, uint16_t time) {
    return std::to_string(1980 + (date >> 9)) + "-" + twoDigits((date >> 5) & 0x0F) + "-" +
           twoDigits(date & 0x1F) + " " + twoDigits(time >> 11) + ":" +
           twoDigits((time >> 5) & 0x3F) + ":" + twoDigits((time & 0x1F) * 2);
}

std::string sizeColumn(int64_t size) {
    std::string text = std::to_string(size);
    if (text.size() < 10) text.insert(0, 10 - text.size(), ' ');
    return text;
}

// A member's stored name as printed: it comes from the archive, so its control characters
// are escaped and cannot drive the terminal.
std::string memberNameText(const TAbArchiveItem* item) {
    return item ? printableText(utf8(item->FileName())) : "?";
}

// A theme file larger than this is no theme file; what lies beyond is not read.
constexpr size_t kLongestThemeFile = 1 << 20;
// The theme file is looked for no further into its folder's data than this: behind more (a
// decompression bomb, say) the pack's file name stands in for the theme's name, as the
// thumbnailer's picture is refused there.
constexpr int64_t kDeepestThemeFile = int64_t{512} << 20;

// Keeps the first `limit` bytes written to it; it refuses what comes beyond, which ends the
// reading of a member too long to be a theme file there.
class CappedTextSink : public TStream {
public:
    explicit CappedTextSink(size_t limit) : FLimit(limit) {}
    const std::string& Text() const { return FText; }

    int32_t Read(void*, int32_t) override { return -1; }
    int32_t Write(const void* buffer, int32_t count) override {
        if (count < 0 || static_cast<size_t>(count) > FLimit - FText.size()) return -1;
        FText.append(static_cast<const char*>(buffer), static_cast<size_t>(count));
        return count;
    }
    int64_t Seek(int64_t, TSeekOrigin) override { return -1; }

private:
    size_t FLimit;
    std::string FText;
};

}  // namespace

TPackExtraction::TPackExtraction(TCliOptions options, std::ostream& out, std::ostream& err,
                                 bool showProgress)
    : FOptions(std::move(options)),
      FOut(out),
      FErr(err),
      FBar(err, showProgress && !FOptions.Quiet) {
    TAbExtractOptions extractOptions{eoCreateDirs};
    if (FOptions.RestorePaths) extractOptions.Include(eoRestorePath);
    FExtractor.SetExtractOptions(extractOptions);
    FExtractor.SetOnArchiveProgress([this](TComponent&, uint8_t progress, bool& abort) {
        if (FExtracting) FBar.Show(utf8(ExtractFileName(FPack)), progress);
        abort = StopRequested();  // an interrupted run looks at no further member
    });
    FExtractor.SetOnConfirmProcessItem(
        [this](TComponent&, TAbArchiveItem*, TAbProcessType, bool&) { ++FConfirmed; });
    FExtractor.SetOnProcessItemFailure(
        [this](TComponent&, TAbArchiveItem* item, TAbProcessType, TAbErrorClass errorClass,
               int32_t errorCode) { memberFailed(item, errorClass, errorCode); });
}

TPackExtraction::~TPackExtraction() {
    FExtractor.SetOnArchiveProgress({});
    FExtractor.SetOnConfirmProcessItem({});
    FExtractor.SetOnProcessItemFailure({});
}

int TPackExtraction::Run() {
    for (const std::u16string& pack : FOptions.Packs) {
        if (StopRequested()) break;
        FPack = pack;
        try {
            if (FOptions.List) {
                list(pack);
            } else {
                extract(pack);
            }
        } catch (...) {
            FExtracting = false;
            packFailed(pack, exceptionMessage(std::current_exception()));
        }
    }
    // Lets the last pack go before the summary of the run is final.
    FExtractor.CloseArchive();
    return FAnyFailure ? 1 : 0;
}

void TPackExtraction::open(const std::u16string&) {
    // Opening the pack checks it once, in the extractor: a pack that is missing or no
    // cabinet yields no archive, and RaiseNotACabinet tells which.
    FExtractor.CloseArchive();
}

std::u16string TPackExtraction::targetFolderOf(const std::u16string& pack) {
    const std::u16string base = PackTargetFolder(pack, FOptions.TargetFolder);
    // Two packs of one run with the same name (Autumn.themepack from two places, or
    // Autumn.themepack beside Autumn.deskthemepack) get folders of their own, so that the
    // pictures of one never replace the other's.
    std::u16string target = base;
    for (int n = 2;; ++n) {
        const auto owner = FFolderOwners.find(target);
        if (owner == FFolderOwners.end() || owner->second == pack) break;
        target = base + u" (" + utf8ToUtf16(std::to_string(n)) + u")";
    }
    FFolderOwners[target] = pack;
    return target;
}

TThemeFile TPackExtraction::readThemeFile() {
    std::vector<std::u16string> names;
    for (int32_t i = 0; i < FExtractor.Count(); ++i) {
        const TAbArchiveItem* item = FExtractor.Items(i);
        names.push_back(item ? item->FileName() : std::u16string());
    }
    const int64_t found = ThemeMemberOf(names);
    TAbCabArchive* archive = FExtractor.CabArchive();
    if (found < 0 || !archive) return {};
    const auto theme = static_cast<int32_t>(found);
    const int64_t depth = archive->DecodedBytesUpTo(theme);
    if (depth < 0 || depth > kDeepestThemeFile) return {};
    // One reading pass that takes the theme file alone into memory and stops there: nothing
    // stored after it is decoded, and nothing is written anywhere, however the members are
    // ordered.
    CappedTextSink sink(kLongestThemeFile);
    try {
        archive->ReadMembers(
            [&](int32_t index, TAbCabItem&, bool&) -> TStream* {
                return index == theme ? &sink : nullptr;
            },
            [&](int32_t index, TAbCabItem&, bool& stop) { stop = index == theme; });
    } catch (...) {
        // A theme file that cannot be read (damaged, or too long) says what arrived of it;
        // the pack's pictures still count.
    }
    return ReadThemeFile(sink.Text());
}

bool TPackExtraction::anyMemberToExtract() const {
    const std::u16string mask = FOptions.MemberMask();
    for (int32_t i = 0; i < FExtractor.Count(); ++i) {
        const TAbArchiveItem* item = FExtractor.Items(i);
        if (item && item->MatchesStoredNameEx(mask)) return true;
    }
    return false;
}

std::u16string TPackExtraction::nothingToExtractReason(const TThemeFile& theme) const {
    if (FOptions.AllMembers) return u"the pack is empty; nothing extracted";
    if (FOptions.Mask != TCliOptions().Mask) {
        return u"no member matches \"" + FOptions.Mask + u"\"; nothing extracted";
    }
    std::u16string reason = u"the pack has no pictures; nothing extracted";
    if (!theme.Slideshow.RssFeed.empty()) {
        reason += u" (its slideshow comes from " + theme.Slideshow.RssFeed + u")";
    }
    return reason;
}

void TPackExtraction::extract(const std::u16string& pack) {
    open(pack);
    // The folder is made only once the pack is known to hold something for it.
    FExtractor.SetBaseDirectory(u"");
    FExtractor.SetFileName(pack);
    if (!FExtractor.Archive()) RaiseNotACabinet(pack);
    const bool anyMember = anyMemberToExtract();
    // The theme file is read only where it is needed: for -b, and for why a pack gives nothing.
    const TThemeFile theme = FOptions.Backgrounds || !anyMember ? readThemeFile() : TThemeFile();
    if (!anyMember) {
        FBar.Clear();
        FOut << std::flush;
        FErr << kProgram << utf8(pack) << ": " << printableText(utf8(nothingToExtractReason(theme)))
             << '\n'
             << std::flush;
        return;
    }

    const std::u16string target = targetFolderOf(pack);
    const bool made = CreatePackFolder(target);
    FExtractor.SetBaseDirectory(target);

    FConfirmed = 0;
    FMemberFailures = 0;
    FExtracting = true;
    FBar.Show(utf8(ExtractFileName(pack)), 0);
    FExtractor.ExtractFiles(FOptions.MemberMask());
    FExtracting = false;
    FBar.Clear();
    const size_t extracted = FConfirmed - FMemberFailures;
    // Every member failed: the folder this run made for them would only be left empty.
    if (made && extracted == 0) {
        std::error_code ignored;
        std::filesystem::remove(toFsPath(target), ignored);
    }
    if (!FOptions.Quiet) {
        FOut << utf8(pack) << ": " << extracted << (extracted == 1 ? " member" : " members")
             << " extracted into " << utf8(target);
        if (FMemberFailures) FOut << ", " << FMemberFailures << " failed";
        FOut << '\n' << std::flush;
    }
    if (FOptions.Backgrounds && extracted > 0) registerBackground(pack, theme, target);
}

std::vector<std::u16string> TPackExtraction::extractedPictures(const TThemeFile& theme,
                                                               const std::u16string& target) const {
    const std::u16string mask = FOptions.MemberMask();
    std::vector<const TAbArchiveItem*> pictures;
    std::vector<std::u16string> names;
    for (int32_t i = 0; i < FExtractor.Count(); ++i) {
        const TAbArchiveItem* item = FExtractor.Items(i);
        if (item && !item->IsDirectory() && item->MatchesStoredNameEx(mask) &&
            MatchesAnyMask(item->FileName(), kBackgroundPictureMask)) {
            pictures.push_back(item);
            names.push_back(item->FileName());
        }
    }
    // The show's own order where the theme gives one; otherwise every picture in the pack's
    // order.
    std::vector<const TAbArchiveItem*> show;
    for (std::size_t picture : SlideshowPictures(theme.Slideshow, names))
        show.push_back(pictures[picture]);
    if (show.empty()) show = pictures;

    // Where each landed, once each (members of the same name land on one file), and only
    // those that did land.
    const std::filesystem::path base = std::filesystem::absolute(toFsPath(target));
    std::vector<std::u16string> files;
    for (const TAbArchiveItem* item : show) {
        std::u16string file;
        try {
            file = outputPathForStoredName(item->FileName(), false, FOptions.RestorePaths,
                                           fromFsPath(base));
        } catch (...) {
            continue;
        }
        if (FileExists(file) && std::find(files.begin(), files.end(), file) == files.end()) {
            files.push_back(file);
        }
    }
    return files;
}

void TPackExtraction::registerBackground(const std::u16string& pack, const TThemeFile& theme,
                                         const std::u16string& target) {
    try {
        const std::vector<std::u16string> pictures = extractedPictures(theme, target);
        if (pictures.empty()) return;
        const std::u16string folder = BackgroundPropertiesFolder();
        if (folder.empty()) throw std::runtime_error("no place for backgrounds: HOME is unset");
        std::u16string shown = pictures.front();
        if (pictures.size() > 1) {
            shown = fromFsPath(std::filesystem::absolute(toFsPath(target)) / kSlideshowFileName);
            ReplaceFileWith(shown, SlideshowXml(pictures, theme.Slideshow.IntervalMs));
        }
        const std::u16string name = ThemeName(theme, pack);
        if (!DirectoryExists(folder)) CreateDirectoryChain(folder);
        const std::u16string entry = folder + u"/" + BackgroundPropertiesFileName(name);
        ReplaceFileWith(entry,
                        BackgroundPropertiesXml(name, shown, theme.Placement, theme.Background));
        if (!FOptions.Quiet) {
            FOut << utf8(pack) << ": registered as the background \"" << utf8(name) << "\" in "
                 << utf8(entry) << '\n'
                 << std::flush;
        }
    } catch (...) {
        packFailed(
            pack, u"cannot register the background: " + exceptionMessage(std::current_exception()));
    }
}

void TPackExtraction::list(const std::u16string& pack) {
    open(pack);
    FExtractor.SetFileName(pack);
    if (!FExtractor.Archive()) RaiseNotACabinet(pack);
    // The theme's name is the pack's text, not ours: it must not drive the terminal either.
    if (!FOptions.Quiet)
        FOut << printableText(utf8(pack)) << ": "
             << printableText(utf8(ThemeName(readThemeFile(), pack))) << '\n';
    for (int32_t i = 0; i < FExtractor.Count(); ++i) {
        const TAbArchiveItem* item = FExtractor.Items(i);
        if (!item) continue;
        FOut << sizeColumn(item->UncompressedSize()) << "  "
             << dosDateTimeText(item->LastModFileDate(), item->LastModFileTime()) << "  "
             << memberNameText(item) << '\n';
    }
    FOut << std::flush;
}

void TPackExtraction::packFailed(const std::u16string& pack, const std::u16string& message) {
    FAnyFailure = true;
    FBar.Clear();
    FOut << std::flush;
    FErr << kProgram << utf8(pack) << ": " << utf8(message) << '\n' << std::flush;
}

void TPackExtraction::memberFailed(TAbArchiveItem* item, TAbErrorClass errorClass,
                                   int32_t errorCode) {
    ++FMemberFailures;
    FAnyFailure = true;
    const std::u16string reason =
        ItemFailureMessage(errorClass, errorCode, std::current_exception());
    FBar.Clear();
    FOut << std::flush;
    FErr << kProgram << utf8(FPack) << ": " << memberNameText(item) << ": " << utf8(reason) << '\n'
         << std::flush;
}
