#include "app/core/window_core.h"

#include <utility>

#include "app/core/date_gate.h"
#include "app/core/system_folders.h"
#include "util/common_func.h"

namespace {

// The services as given, the system's own where none is.
TFormServices withSystemDefaults(TFormServices services) {
    if (!services.ExploreFolder) {
        services.ExploreFolder = [](const std::u16string& folder) { return ExploreFolder(folder); };
    }
    if (!services.ShellOpen) {
        services.ShellOpen = [](const std::u16string& target) { ShellOpen(target); };
    }
    return services;
}

}  // namespace

TWindowCore::TWindowCore(TFormServices services, TNameComparison sameName,
                         std::function<void()> wakeView)
    : FServices(withSystemDefaults(std::move(services))),
      FWakeView(std::move(wakeView)),
      FSpotlight(FServices.ExploreFolder) {
    FormCreate(std::move(sameName));
}

TWindowCore::~TWindowCore() {
    FormDestroy();
}

void TWindowCore::FormCreate(TNameComparison sameName) {
    lst = std::make_shared<TPackQueue>(std::move(sameName));
    AbCabExtractor1 = std::make_unique<TAbCabExtractor>(nullptr);
    AbCabExtractor1->SetName(u"AbCabExtractor1");
    AbCabExtractor1->SetOnArchiveProgress(
        [this](TComponent& Sender, uint8_t Progress, bool& Abort) {
            AbCabExtractor1ArchiveProgress(Sender, Progress, Abort);
        });
    AbCabExtractor1->SetOnProcessItemFailure([this](TComponent& Sender, TAbArchiveItem* Item,
                                                    TAbProcessType ProcessType,
                                                    TAbErrorClass ErrorClass, int32_t ErrorCode) {
        AbCabExtractor1ProcessItemFailure(Sender, Item, ProcessType, ErrorClass, ErrorCode);
    });
    FRun =
        std::make_unique<TExtractionRun>(*lst, *AbCabExtractor1, static_cast<IRunDisplay&>(*this),
                                         [this] { return FWorker->StopRequested(); });
    FWorker = std::make_unique<TRunWorker>([this] { DoExtract(); });
    FLinkVisible = ::GalleryLinkVisible(FServices.LocalClock());
}

void TWindowCore::FormDestroy() {
    if (!FWorker) return;
    // The pack in hand is aborted at its next progress report and the worker ends; reports
    // already posted stay unapplied, and the view hears of none after this.
    FWorker->Stop();
    // Releasing the last pack's archive reports 0% once more: nobody must hear it.
    AbCabExtractor1->SetOnArchiveProgress({});
    AbCabExtractor1->SetOnProcessItemFailure({});
    AbCabExtractor1.reset();
    FRun.reset();
    FWorker.reset();
    lst->Clear();
}

void TWindowCore::Command(TMenuCommand command) {
    switch (command) {
        case TMenuCommand::mcThemes:
            return T1Click();
        case TMenuCommand::mcWallpaper:
            return W1Click();
        case TMenuCommand::mcSpotlight:
            return Spotlight1Click();
    }
}

void TWindowCore::T1Click() {
    FServices.ExploreFolder(ThemesFolder());
}

void TWindowCore::W1Click() {
    FServices.ExploreFolder(WallpaperFolder());
}

void TWindowCore::Spotlight1Click() {
    // A harvest already in progress covers this request too.
    FSpotlight.Start(FServices.SpotlightFolders());
}

void TWindowCore::Label1Click() {
    FServices.ShellOpen(kGalleryAddress);
}

void TWindowCore::WMDropFiles(const std::vector<std::u16string>& paths) {
    for (const auto& path : paths) Addtolst(path);
    StartExtractionRun();
}

bool TWindowCore::Addtolst(const std::u16string& str) {
    return lst->Addtolst(str);
}

void TWindowCore::StartExtractionRun() {
    if (FServices.RunExtractions && FWorker) FWorker->Request();
}

bool TWindowCore::ExtractionIdle() const {
    return !FWorker || FWorker->Idle();
}

void TWindowCore::DoExtract() {
    FRun->DoExtract();
}

void TWindowCore::AbCabExtractor1ArchiveProgress(TComponent& /*Sender*/, uint8_t Progress,
                                                 bool& Abort) {
    FRun->ArchiveProgress(Progress, Abort);
}

void TWindowCore::AbCabExtractor1ProcessItemFailure(TComponent& /*Sender*/, TAbArchiveItem* Item,
                                                    TAbProcessType /*ProcessType*/,
                                                    TAbErrorClass ErrorClass, int32_t ErrorCode) {
    FRun->ProcessItemFailure(Item, ErrorClass, ErrorCode);
}

void TWindowCore::Post(TRunReport report) {
    {
        std::lock_guard lock(FReportsLock);
        FReports.push_back(std::move(report));
    }
    // Each wake-up applies whatever has arrived by then, so the reports keep their order
    // whichever call finds them, and a wake-up that finds none does nothing.
    if (FWakeView) FWakeView();
}

void TWindowCore::ApplyPostedReports(const std::function<void(const TWindowState&)>& show) {
    for (;;) {
        TRunReport report;
        {
            std::lock_guard lock(FReportsLock);
            if (FReports.empty()) return;
            report = std::move(FReports.front());
            FReports.pop_front();
        }
        const TWindowState& state = DoProgress(report);
        if (show) show(state);
    }
}

const TWindowState& TWindowCore::DoProgress(const TRunReport& report) {
    FState = Apply(FState, report);
    return FState;
}

bool TWindowCore::ReportsWaiting() const {
    std::lock_guard lock(FReportsLock);
    return !FReports.empty();
}
