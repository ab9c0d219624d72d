// The window without its toolkit: the pack queue and its intake, the one cabinet extractor and
// the extraction run on a worker thread, the run's reports on their way to the window and the
// state they leave, the menu's commands and the gallery link. A view makes one, hands it what
// the user did, and draws the state it answers; it never decides anything itself.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/core/extraction_run.h"
#include "app/core/menu_commands.h"
#include "app/core/pack_queue.h"
#include "app/core/run_worker.h"
#include "app/core/spotlight_harvest.h"
#include "app/core/window_state.h"
#include "archive/components/ab_cab_extractor.h"

// What the window asks of the world outside it; tests put doubles in their place.
struct TFormServices {
    std::function<std::chrono::system_clock::time_point()> LocalClock = [] {
        return std::chrono::system_clock::now();
    };
    std::function<bool(const std::u16string& folder)> ExploreFolder;  // empty: the system's
    std::function<void(const std::u16string& target)> ShellOpen;      // empty: the system's
    std::function<TSpotlightFolders()> SpotlightFolders = UserSpotlightFolders;
    // Whether drops start extraction runs; tests of the intake alone turn it off, so that
    // the queue they look at is not drained under them.
    bool RunExtractions = true;
};

class TWindowCore : private IRunDisplay {
public:
    // `sameName` tells queued paths apart (the platform's locale-aware comparison).
    // `wakeView` is called on the worker thread each time a report of the run is waiting; it
    // only asks the view's UI thread, without waiting, to call ApplyPostedReports (a queued
    // call, a posted message). Creating the core is the window's FormCreate: the empty queue,
    // the extractor, the worker, and the date gate looked at once.
    TWindowCore(TFormServices services, TNameComparison sameName, std::function<void()> wakeView);
    // FormDestroy, when the view has not called it.
    ~TWindowCore() override;
    TWindowCore(const TWindowCore&) = delete;
    TWindowCore& operator=(const TWindowCore&) = delete;

    // The window closes: the pack in hand is aborted at its next progress report (nothing is
    // left half-written), the worker ends and wakeView is not called any more; the queue is
    // freed. A view calls it before its controls go. Safe to call more than once.
    void FormDestroy();

    // Whether the gallery link is shown (the date gate, at creation).
    bool GalleryLinkVisible() const { return FLinkVisible; }

    // The menu's commands (kMenuItems) and the gallery link.
    void Command(TMenuCommand command);
    void T1Click();
    void W1Click();
    void Spotlight1Click();
    void Label1Click();

    // A drop, in the order the platform lists the paths: each goes through Addtolst, then one
    // extraction run starts (also when nothing was admitted).
    void WMDropFiles(const std::vector<std::u16string>& paths);
    bool Addtolst(const std::u16string& str);
    // Asks for one extraction run over the queue; runs are served one after the other by the
    // worker thread.
    void StartExtractionRun();
    // True while no extraction run is pending or running.
    bool ExtractionIdle() const;

    // The extraction run and the extractor's handlers, on the worker thread.
    void DoExtract();
    void AbCabExtractor1ArchiveProgress(TComponent& Sender, uint8_t Progress, bool& Abort);
    void AbCabExtractor1ProcessItemFailure(TComponent& Sender, TAbArchiveItem* Item,
                                           TAbProcessType ProcessType, TAbErrorClass ErrorClass,
                                           int32_t ErrorCode);

    // UI thread: applies every report posted so far, oldest first, handing each resulting
    // state to `show`, so that a view draws every state the user is meant to see in turn.
    void ApplyPostedReports(const std::function<void(const TWindowState&)>& show);
    // UI thread: applies one report and answers the state it leaves.
    const TWindowState& DoProgress(const TRunReport& report);
    const TWindowState& State() const { return FState; }
    // True while reports are posted and not yet applied.
    bool ReportsWaiting() const;

    // The pack queue, shared with the extraction run on the worker thread.
    const std::shared_ptr<TPackQueue>& PackQueue() const { return lst; }
    TSpotlightRunner& SpotlightRunner() { return FSpotlight; }

    // The one cabinet extractor; only the extraction run's worker uses it.
    std::unique_ptr<TAbCabExtractor> AbCabExtractor1;

private:
    void FormCreate(TNameComparison sameName);
    // Hands a report of the run to the UI thread; called on the worker thread.
    void Post(TRunReport report) override;

    TFormServices FServices;
    std::function<void()> FWakeView;
    TSpotlightRunner FSpotlight;
    std::shared_ptr<TPackQueue> lst;  // the pack queue
    std::unique_ptr<TExtractionRun> FRun;
    std::unique_ptr<TRunWorker> FWorker;
    bool FLinkVisible = false;
    TWindowState FState;
    // Reports on their way from the worker to the UI thread, in the order they were made.
    mutable std::mutex FReportsLock;
    std::deque<TRunReport> FReports;
};
