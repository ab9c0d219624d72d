// The main window, drawn with Qt: a status label, a progress bar and a date-gated gallery
// link, a right-click menu with the folder shortcuts and the Spotlight harvest, and the drop
// target. Everything it decides, says and runs is the core's (TWindowCore); this class only
// builds the widgets, hands the core what the user did and shows the state it answers.
#pragma once

#include <QStringList>
#include <QWidget>
#include <cstdint>

#include "app/core/window_core.h"

class QAction;
class QFrame;
class QLabel;
class QMenu;
class QProgressBar;

class TForm1 : public QWidget {
    Q_OBJECT

public:
    explicit TForm1(TFormServices services = {}, QWidget* parent = nullptr);
    ~TForm1() override;

    // Controls, named as in the window's layout.
    QFrame* spnl1 = nullptr;
    QLabel* lblDoExtract = nullptr;
    QFrame* pnl1 = nullptr;
    QLabel* Label1 = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QMenu* pm1 = nullptr;
    QAction* T1 = nullptr;
    QAction* W1 = nullptr;
    QAction* Spotlight1 = nullptr;

    // Handlers of the menu items and the link: the core carries them out.
    void T1Click();
    void W1Click();
    void Label1Click();
    void Spotlight1Click();

    // A drop of local files, in the order the source lists them: each path goes through
    // Addtolst, then one extraction run starts.
    void WMDropFiles(const QStringList& paths);
    void Addtolst(const std::u16string& str);
    // Starts one extraction run over the pack queue; every drop ends here.
    void StartExtractionRun();
    // True while no extraction run is pending or running.
    bool ExtractionIdle() const { return FCore.ExtractionIdle(); }
    // True while reports of the run are on their way to the window.
    bool ReportsWaiting() const { return FCore.ReportsWaiting(); }

    // Applies one report of the run to the progress bar and the status label (UI thread).
    void DoProgress(const TRunReport& report);

    // The window's core: the queue, the extractor (AbCabExtractor1), the run, the Spotlight
    // harvest.
    TWindowCore& Core() { return FCore; }
    const std::shared_ptr<TPackQueue>& PackQueue() const { return FCore.PackQueue(); }
    TSpotlightRunner& SpotlightRunner() { return FCore.SpotlightRunner(); }

signals:
    // Emitted by StartExtractionRun, once per run requested.
    void extractionRunStarted();
    // Emitted each time a report of the run has been applied, with the status label's text
    // and the bar's position then: what the user saw, one by one, however quickly they
    // followed each other.
    void statusShown(const QString& text, int bar);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    void FormDestroy();
    void buildControls();
    void buildMenu();
    // Draws the core's state: the label and its tooltip as plain text, the bar.
    void showState(const TWindowState& state);
    // Applies the reports handed over so far, oldest first (UI thread).
    void applyPostedReports();

    TWindowCore FCore;
};
