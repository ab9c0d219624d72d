#include "app/core/extraction_run.h"

#include <exception>
#include <utility>

#include "app/core/window_texts.h"
#include "archive/cab/ab_fci_fdi.h"
#include "archive/components/ab_cab_extractor.h"
#include "archive/components/ab_pack_extraction.h"
#include "archive/core/ab_archive_item.h"
#include "archive/core/ab_exceptions.h"
#include "util/common_func.h"
#include "util/errors.h"

TExtractionRun::TExtractionRun(TPackQueue& queue, TAbCustomCabExtractor& extractor,
                               IRunDisplay& display, std::function<bool()> stopRequested)
    : FQueue(queue),
      FExtractor(extractor),
      FDisplay(display),
      FStopRequested(std::move(stopRequested)) {}

void TExtractionRun::DoExtract() {
    // A run happens on the window's worker thread, which may end after it: what the thread
    // keeps between packs goes with the run.
    const pelmora::TCabinetThreadScope threadScope;
    // Entries admitted after this point belong to the next run. Only this run removes
    // entries, so the indices below the current one stay valid while the window appends.
    const size_t count = FQueue.Count();
    // Two packs of this run that would share a folder (Autumn.themepack beside
    // Autumn.deskthemepack) get folders of their own.
    TPackFolders folders;
    for (size_t index = count; index > 0 && !FStopRequested(); --index) {
        const auto path = FQueue.Item(index - 1);
        if (!path) continue;
        std::optional<std::u16string> packError;
        try {
            extractPack(*path, folders);
        } catch (...) {
            // Shutting down: the pack stays queued and nothing more is reported.
            if (FStopRequested()) return;
            packError = exceptionMessage(std::current_exception());
        }
        finishPack(index - 1, *path, packError);
    }
}

void TExtractionRun::extractPack(const std::u16string& path, TPackFolders& folders) {
    sName = ExtractBaseName(path);
    FMemberFailures.clear();
    // The folder beside the pack is made only for a pack that opened as a cabinet, and goes
    // again when the pack writes nothing into it.
    FExtractor.SetBaseDirectory(u"");
    // Opening reports 0 (the previous pack released) and 100 (the member list read), both
    // under this pack's name, before the reset below.
    FExtractor.SetFileName(path);
    TRunReport reset;
    reset.Kind = TRunReport::TKind::rkReset;
    FDisplay.Post(std::move(reset));
    if (!FExtractor.Archive()) RaiseNotACabinet(path);
    const TPackFolderClaim folder(folders, path);
    FExtractor.SetBaseDirectory(folder.Folder());
    FExtractor.ExtractFiles(kPackPictureMask);
    CheckSetReadToItsEnd(FExtractor.Archive());
}

void TExtractionRun::finishPack(size_t index, const std::u16string& path,
                                const std::optional<std::u16string>& packError) {
    // A pack that left members behind has failed as surely as one that could not be opened.
    const bool failed = packError || !FMemberFailures.empty();
    if (failed) {
        auto failures = std::make_shared<std::vector<TPackFailure>>(*FFailures);
        failures->push_back(
            {path, packError ? *packError : StatusText::MembersFailed(FMemberFailures.size()),
             std::exchange(FMemberFailures, {})});
        FFailures = std::move(failures);
    }
    TRunReport done{TRunReport::TKind::rkPackDone, iPos, sName, failed, FFailures};
    bool drained = false;
    FQueue.WithLock([&](std::vector<std::u16string>& entries) {
        // Only the run removes entries, so the pack is still at its index; the check keeps a
        // mistake elsewhere from removing another pack in its place.
        if (index < entries.size() && entries[index] == path) {
            entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(index));
        }
        drained = entries.empty();
    });
    done.QueueDrained = drained;
    FDisplay.Post(std::move(done));
    if (drained) FFailures = std::make_shared<const std::vector<TPackFailure>>();
}

void TExtractionRun::ArchiveProgress(uint8_t Progress, bool& Abort) {
    iPos = Progress;
    FDisplay.Post({TRunReport::TKind::rkProgress, iPos, sName, false, FFailures, false});
    Abort = FStopRequested();
}

void TExtractionRun::ProcessItemFailure(const TAbArchiveItem* Item, TAbErrorClass ErrorClass,
                                        int32_t ErrorCode) {
    FMemberFailures.push_back(
        {Item ? Item->FileName() : std::u16string(),
         ItemFailureMessage(ErrorClass, ErrorCode, std::current_exception())});
}
