#include "cli/pack_extraction.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <system_error>
#include <thread>
#include <vector>

#include "archive/cab/ab_fci_fdi.h"
#include "archive/components/ab_cab_extractor.h"
#include "archive/components/ab_pack_extraction.h"
#include "archive/components/theme_file.h"
#include "archive/components/theme_pictures.h"
#include "archive/core/ab_exceptions.h"
#include "archive/core/ab_file_system.h"
#include "archive/core/ab_messages.h"
#include "archive/core/ab_stream.h"
#include "archive/core/ab_text.h"
#include "archive/core/ab_utils.h"
#include "cli/claim_turns.h"
#include "cli/console.h"
#include "cli/ordered_output.h"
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

std::vector<std::u16string> storedNamesOf(const std::vector<const TAbArchiveItem*>& items) {
    std::vector<std::u16string> names;
    names.reserve(items.size());
    for (const TAbArchiveItem* item : items) names.push_back(item->FileName());
    return names;
}

std::string failureLine(const std::u16string& pack, const std::u16string& message) {
    // The message may name what the pack holds (a member, a next cabinet).
    return kProgram + printableText(utf8(pack) + ": " + utf8(message)) + '\n';
}

}  // namespace

// One pack at a time, with an extractor of its own (one archive open, one decoder's memory):
// what it prints goes to the run's ordered output under the pack's index, and it claims the
// pack's folder in its turn.
class TPackExtraction::TWorker {
public:
    TWorker(const TCliOptions& options, TOrderedOutput& output, TClaimTurns& turns,
            TPackFolders& folders, TBackgroundsCommand* backgrounds, std::atomic<bool>& anyFailure);
    ~TWorker();
    TWorker(const TWorker&) = delete;
    TWorker& operator=(const TWorker&) = delete;

    // Extracts (or lists) the pack, reporting whatever goes wrong with it.
    void Do(size_t index, const std::u16string& pack, TClaimTurn& turn);
    // Lets the last pack go.
    void Close() { FExtractor.CloseArchive(); }
    TClaimTurns& Turns() { return FTurns; }
    // The pack has said all it will.
    void Finished(size_t index) { FOutput.Finished(index); }

private:
    void extract(const std::u16string& pack, TClaimTurn& turn);
    void list(const std::u16string& pack);
    // The open pack's theme file, read in memory; empty when it has none or it cannot be read.
    TThemeFile readThemeFile();
    bool anyMemberToExtract() const;
    std::u16string nothingToExtractReason(const TThemeFile& theme) const;
    std::vector<const TAbArchiveItem*> extractedPictureItems() const;
    std::vector<std::u16string> extractedPictures(const TThemeFile& theme,
                                                  const std::u16string& target) const;
    std::u16string landedFile(const TAbArchiveItem* item, const std::u16string& target) const;
    std::u16string wallpaperFile(const TThemeFile& theme, const std::u16string& target) const;
    void registerBackground(const std::u16string& pack, const TThemeFile& theme,
                            const std::u16string& target);
    void packFailed(const std::u16string& pack, const std::u16string& message);
    void memberFailed(TAbArchiveItem* item, TAbErrorClass errorClass, int32_t errorCode);

    const TCliOptions& FOptions;
    TOrderedOutput& FOutput;
    TClaimTurns& FTurns;
    TPackFolders& FFolders;
    TBackgroundsCommand* FBackgrounds;
    std::atomic<bool>& FAnyFailure;
    TAbCabExtractor FExtractor{nullptr};

    size_t FIndex = 0;     // the pack in hand: its place on the command line
    std::u16string FPack;  // and its name
    bool FExtracting = false;
    size_t FConfirmed = 0;
    size_t FMemberFailures = 0;
};

TPackExtraction::TWorker::TWorker(const TCliOptions& options, TOrderedOutput& output,
                                  TClaimTurns& turns, TPackFolders& folders,
                                  TBackgroundsCommand* backgrounds, std::atomic<bool>& anyFailure)
    : FOptions(options),
      FOutput(output),
      FTurns(turns),
      FFolders(folders),
      FBackgrounds(backgrounds),
      FAnyFailure(anyFailure) {
    TAbExtractOptions extractOptions{eoCreateDirs};
    if (FOptions.RestorePaths) extractOptions.Include(eoRestorePath);
    FExtractor.SetExtractOptions(extractOptions);
    FExtractor.SetOnArchiveProgress([this](TComponent&, uint8_t progress, bool& abort) {
        if (FExtracting)
            FOutput.ShowProgress(FIndex, printableText(utf8(ExtractFileName(FPack))), progress);
        abort = StopRequested();  // an interrupted run looks at no further member
    });
    FExtractor.SetOnConfirmProcessItem(
        [this](TComponent&, TAbArchiveItem*, TAbProcessType, bool&) { ++FConfirmed; });
    FExtractor.SetOnProcessItemFailure(
        [this](TComponent&, TAbArchiveItem* item, TAbProcessType, TAbErrorClass errorClass,
               int32_t errorCode) { memberFailed(item, errorClass, errorCode); });
}

TPackExtraction::TWorker::~TWorker() {
    FExtractor.SetOnArchiveProgress({});
    FExtractor.SetOnConfirmProcessItem({});
    FExtractor.SetOnProcessItemFailure({});
}

void TPackExtraction::TWorker::Do(size_t index, const std::u16string& pack, TClaimTurn& turn) {
    FIndex = index;
    FPack = pack;
    try {
        // Opening the pack checks it once, in the extractor: a pack that is missing or no
        // cabinet yields no archive, and RaiseNotACabinet tells which.
        FExtractor.CloseArchive();
        if (FOptions.List) {
            list(pack);
        } else {
            extract(pack, turn);
        }
    } catch (...) {
        FExtracting = false;
        packFailed(pack, exceptionMessage(std::current_exception()));
    }
}

TPackExtraction::TPackExtraction(TCliOptions options, TTextOut& out, TTextOut& err,
                                 bool showProgress)
    : FOptions(std::move(options)),
      FOut(out),
      FErr(err),
      FBar(err, showProgress && !FOptions.Quiet) {
    if (FOptions.Backgrounds)
        FBackgrounds = std::make_unique<TBackgroundsCommand>(FOptions, out, err);
}

TPackExtraction::~TPackExtraction() = default;

size_t TPackExtraction::WorkerCount(const TCliOptions& options, unsigned hardwareThreads) {
    const size_t wanted =
        options.Jobs ? options.Jobs : std::min<size_t>(std::max(hardwareThreads, 1u), kMostWorkers);
    return std::max<size_t>(1, std::min(wanted, options.Packs.size()));
}

int TPackExtraction::Run() {
    if (FBackgrounds && !FBackgrounds->ForgetVanished()) FAnyFailure = true;
    // Counting the processors reads a system file on Linux: only a run that could share its
    // packs among threads asks.
    const bool couldShare = FOptions.Jobs == 0 && FOptions.Packs.size() > 1;
    const size_t workers =
        WorkerCount(FOptions, couldShare ? std::thread::hardware_concurrency() : 1u);
    // One worker prints as it goes, on this thread, as a run of one pack after the other.
    // Several print through this thread, which prints each pack's part in command-line order
    // and does the background registrations there, one after the other.
    TOrderedOutput output(FOptions.Packs.size(), FOut, FErr, FBar, workers == 1);
    TClaimTurns turns;
    std::vector<std::unique_ptr<TWorker>> pool;
    for (size_t i = 0; i < workers; ++i) {
        pool.push_back(std::make_unique<TWorker>(FOptions, output, turns, FFolders,
                                                 FBackgrounds.get(), FAnyFailure));
    }
    if (workers == 1) {
        work(*pool.front());
    } else {
        std::vector<std::thread> threads;
        for (const auto& worker : pool) {
            try {
                threads.emplace_back([this, &worker] { work(*worker); });
            } catch (const std::system_error&) {
                // No thread to be had: the workers already started do the rest.
                break;
            }
        }
        if (threads.empty()) work(*pool.front());
        output.PrintInOrder();
        for (std::thread& thread : threads) thread.join();
    }
    if (FBackgrounds && !StopRequested() && !FBackgrounds->RunEnded()) FAnyFailure = true;
    return FAnyFailure ? 1 : 0;
}

void TPackExtraction::work(TWorker& worker) {
    // What a worker's thread keeps between packs goes before the thread ends.
    const pelmora::TCabinetThreadScope threadScope;
    const size_t packs = FOptions.Packs.size();
    for (size_t index = FNextPack++; index < packs; index = FNextPack++) {
        {
            TClaimTurn turn(worker.Turns(), index);
            // A stopped run starts no further pack.
            if (!StopRequested()) worker.Do(index, FOptions.Packs[index], turn);
        }
        worker.Finished(index);
    }
    // Lets the last pack go before the summary of the run is final.
    worker.Close();
}

TThemeFile TPackExtraction::TWorker::readThemeFile() {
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

bool TPackExtraction::TWorker::anyMemberToExtract() const {
    const std::u16string mask = FOptions.MemberMask();
    for (int32_t i = 0; i < FExtractor.Count(); ++i) {
        const TAbArchiveItem* item = FExtractor.Items(i);
        if (item && item->MatchesStoredNameEx(mask)) return true;
    }
    return false;
}

std::u16string TPackExtraction::TWorker::nothingToExtractReason(const TThemeFile& theme) const {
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

void TPackExtraction::TWorker::extract(const std::u16string& pack, TClaimTurn& turn) {
    // The folder is made only once the pack is known to hold something for it.
    FExtractor.SetBaseDirectory(u"");
    FExtractor.SetFileName(pack);
    if (!FExtractor.Archive()) RaiseNotACabinet(pack);
    const bool anyMember = anyMemberToExtract();
    // The theme file is read only where it is needed: for -b, and for why a pack gives nothing.
    const TThemeFile theme = FOptions.Backgrounds || !anyMember ? readThemeFile() : TThemeFile();
    if (!anyMember) {
        // What the missing part of a set holds is unknown: it is no proof of an empty pack.
        turn.Pass();
        CheckSetReadToItsEnd(FExtractor.Archive());
        FOutput.Err(FIndex, failureLine(pack, nothingToExtractReason(theme)));
        return;
    }

    // Two packs of one run with the same name (Autumn.themepack from two places, or
    // Autumn.themepack beside Autumn.deskthemepack) get folders of their own, so that the
    // pictures of one never replace the other's. A folder made here that ends up empty (every
    // member failed, or the extraction was refused) goes again when the claim ends. Packs
    // claim in command-line order, so that each gets the name it gets in a run of one pack
    // after the other.
    turn.Wait();
    const TPackFolderClaim claim(FFolders, pack, FOptions.TargetFolder);
    turn.Pass();
    const std::u16string& target = claim.Folder();
    FExtractor.SetBaseDirectory(target);

    FConfirmed = 0;
    FMemberFailures = 0;
    FExtracting = true;
    FOutput.ShowProgress(FIndex, printableText(utf8(ExtractFileName(pack))), 0);
    FExtractor.ExtractFiles(FOptions.MemberMask());
    FExtracting = false;
    FOutput.ClearProgress(FIndex);
    const size_t extracted = FConfirmed - FMemberFailures;
    if (!FOptions.Quiet) {
        std::string line = utf8(pack) + ": " + std::to_string(extracted) +
                           (extracted == 1 ? " member" : " members") + " extracted into " +
                           utf8(target);
        if (FMemberFailures) line += ", " + std::to_string(FMemberFailures) + " failed";
        FOutput.Out(FIndex, printableText(line) + '\n');
    }
    CheckSetReadToItsEnd(FExtractor.Archive());
    if (FOptions.Backgrounds && extracted > 0) registerBackground(pack, theme, target);
}

std::vector<const TAbArchiveItem*> TPackExtraction::TWorker::extractedPictureItems() const {
    const std::u16string mask = FOptions.MemberMask();
    std::vector<const TAbArchiveItem*> pictures;
    for (int32_t i = 0; i < FExtractor.Count(); ++i) {
        const TAbArchiveItem* item = FExtractor.Items(i);
        if (item && !item->IsDirectory() && item->MatchesStoredNameEx(mask) &&
            MatchesAnyMask(item->FileName(), kBackgroundPictureMask)) {
            pictures.push_back(item);
        }
    }
    return pictures;
}

std::vector<std::u16string> TPackExtraction::TWorker::extractedPictures(
    const TThemeFile& theme, const std::u16string& target) const {
    const std::vector<const TAbArchiveItem*> pictures = extractedPictureItems();
    const std::vector<std::u16string> names = storedNamesOf(pictures);
    // The show's own order where the theme gives one; otherwise every picture in the pack's
    // order.
    std::vector<const TAbArchiveItem*> show;
    for (std::size_t picture : SlideshowPictures(theme.Slideshow, names))
        show.push_back(pictures[picture]);
    if (show.empty()) show = pictures;

    // Where each landed, once each (members of the same name land on one file), and only
    // those that did land.
    std::vector<std::u16string> files;
    for (const TAbArchiveItem* item : show) {
        const std::u16string file = landedFile(item, target);
        if (!file.empty() && std::find(files.begin(), files.end(), file) == files.end()) {
            files.push_back(file);
        }
    }
    return files;
}

std::u16string TPackExtraction::TWorker::landedFile(const TAbArchiveItem* item,
                                                    const std::u16string& target) const {
    const std::filesystem::path base = std::filesystem::absolute(toFsPath(target));
    try {
        const std::u16string file = outputPathForStoredName(
            item->FileName(), false, FOptions.RestorePaths, fromFsPath(base));
        return FileExists(file) ? file : std::u16string();
    } catch (...) {
        return {};
    }
}

std::u16string TPackExtraction::TWorker::wallpaperFile(const TThemeFile& theme,
                                                       const std::u16string& target) const {
    const std::vector<const TAbArchiveItem*> pictures = extractedPictureItems();
    const int64_t wallpaper = WallpaperPicture(theme, storedNamesOf(pictures));
    return wallpaper < 0 ? std::u16string() : landedFile(pictures[std::size_t(wallpaper)], target);
}

void TPackExtraction::TWorker::registerBackground(const std::u16string& pack,
                                                  const TThemeFile& theme,
                                                  const std::u16string& target) {
    std::vector<std::filesystem::path> pictures;
    for (const std::u16string& picture : extractedPictures(theme, target)) {
        pictures.push_back(toFsPath(picture));
    }
    if (pictures.empty()) return;
    // The registrations change files of the user's that every pack of the run shares: they
    // are made one after the other, in command-line order, where the run prints.
    FOutput.Then(FIndex, [this, index = FIndex, pack, theme, target, pictures,
                          wallpaper = wallpaperFile(theme, target)] {
        try {
            if (!FBackgrounds->PackExtracted(toFsPath(pack), theme, toFsPath(target), pictures,
                                             toFsPath(wallpaper))) {
                FAnyFailure = true;
            }
        } catch (...) {
            FAnyFailure = true;
            FOutput.Err(index, failureLine(pack, exceptionMessage(std::current_exception())));
        }
    });
}

void TPackExtraction::TWorker::list(const std::u16string& pack) {
    FExtractor.SetFileName(pack);
    if (!FExtractor.Archive()) RaiseNotACabinet(pack);
    std::string listing;
    // The theme's name is the pack's text, not ours: it must not drive the terminal either.
    if (!FOptions.Quiet)
        listing += printableText(utf8(pack)) + ": " +
                   printableText(utf8(ThemeName(readThemeFile(), pack))) + '\n';
    for (int32_t i = 0; i < FExtractor.Count(); ++i) {
        const TAbArchiveItem* item = FExtractor.Items(i);
        if (!item) continue;
        listing += sizeColumn(item->UncompressedSize()) + "  " +
                   dosDateTimeText(item->LastModFileDate(), item->LastModFileTime()) + "  " +
                   memberNameText(item) + '\n';
    }
    FOutput.Out(FIndex, std::move(listing));
    CheckSetReadToItsEnd(FExtractor.Archive());
}

void TPackExtraction::TWorker::packFailed(const std::u16string& pack,
                                          const std::u16string& message) {
    FAnyFailure = true;
    FOutput.Err(FIndex, failureLine(pack, message));
}

void TPackExtraction::TWorker::memberFailed(TAbArchiveItem* item, TAbErrorClass errorClass,
                                            int32_t errorCode) {
    ++FMemberFailures;
    FAnyFailure = true;
    const std::u16string reason =
        ItemFailureMessage(errorClass, errorCode, std::current_exception());
    FOutput.Err(FIndex, kProgram + printableText(utf8(FPack)) + ": " + memberNameText(item) + ": " +
                            printableText(utf8(reason)) + '\n');
}
