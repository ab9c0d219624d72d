// pelmora-extract's work: each pack on the command line extracted (or listed) through the
// cabinet extractor, with a progress bar, one line per failure and a summary per pack.
// Several packs are extracted at once on a machine of several cores, each by a worker of its
// own; what the run prints, the folders it names and its exit status are those of a run of
// one pack after the other.
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <string>

#include "archive/components/ab_pack_extraction.h"
#include "cli/backgrounds_command.h"
#include "cli/command_line.h"
#include "cli/progress_bar.h"
#include "cli/text_out.h"

class TPackExtraction {
public:
    // Normal output goes to out, failures and the progress bar to err; the bar is drawn only
    // when showProgress is set and the options are not quiet.
    TPackExtraction(TCliOptions options, TTextOut& out, TTextOut& err, bool showProgress);
    ~TPackExtraction();

    // Tries every pack; answers the exit status: 0, or 1 when a pack or a member failed.
    int Run();

    // How many packs a run extracts at once: options.Jobs where it is given, else one per
    // hardware thread (hardwareThreads; 0 when unknown counts as 1) up to kMostWorkers; never
    // more than there are packs, and at least 1.
    static size_t WorkerCount(const TCliOptions& options, unsigned hardwareThreads);
    static constexpr size_t kMostWorkers = 8;

private:
    class TWorker;
    // A worker's share of the run: the next pack not yet taken, until none is left.
    void work(TWorker& worker);

    TCliOptions FOptions;
    TTextOut& FOut;
    TTextOut& FErr;
    TProgressBar FBar;
    std::unique_ptr<TBackgroundsCommand> FBackgrounds;  // with -b
    TPackFolders FFolders;                              // the run's pack folders
    std::atomic<size_t> FNextPack{0};
    std::atomic<bool> FAnyFailure{false};
};
