#include "app/qt/form1.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QProgressBar>
#include <QScreen>
#include <QTextDocument>  // Qt::convertFromPlainText
#include <QUrl>

#include "app/core/window_layout.h"
#include "app/core/window_texts.h"
#include "app/qt/locale_names.h"
#include "app/qt/startup.h"

namespace {

// The core's layout is at 96 dots per inch; Qt scales it for denser screens.
QRect qtRect(const TRect& rect) {
    return QRect(rect.Left, rect.Top, rect.Width, rect.Height);
}

QString qtText(const char16_t* text) {
    return QString::fromUtf16(text);
}

QFont qtFont(const TFontFace& face) {
    QFont font(qtText(face.Family));
    font.setPixelSize(face.PixelHeight);
    font.setBold(face.Bold);
    return font;
}

// A label that shows its text as it is: a pack's names must never be taken for markup.
QLabel* plainLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    return label;
}

// A tooltip holding `text` as it is. Qt has no plain-text tooltip: it takes anything that
// looks like markup for markup. So the text goes as markup that says exactly the text, with
// its line breaks and indentation kept.
QString plainToolTip(const std::u16string& text) {
    if (text.empty()) return QString();
    return Qt::convertFromPlainText(QString::fromStdU16String(text), Qt::WhiteSpacePre);
}

// The local files of a drop, in the order the source lists them, with the platform's own
// separators; empty when the drop holds no local file.
QStringList localFiles(const QMimeData* data) {
    QStringList paths;
    if (!data || !data->hasUrls()) return paths;
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile()) paths << QDir::toNativeSeparators(url.toLocalFile());
    }
    return paths;
}

}  // namespace

TForm1::TForm1(TFormServices services, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                          Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      FCore(std::move(services), LocaleNameComparison(), [this] {
          // On the worker thread: queued calls run on the UI thread and die with the window.
          QMetaObject::invokeMethod(this, &TForm1::applyPostedReports, Qt::QueuedConnection);
      }) {
    buildControls();
    buildMenu();
    FormCreate();
}

TForm1::~TForm1() {
    FormDestroy();
}

void TForm1::buildControls() {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(qtText(WindowCaption()));
    setWindowIcon(ProgramIcon());
    setFont(qtFont(WindowLayout::kWindowFont));
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(true);
    setFixedSize(WindowLayout::kClientSize.Width, WindowLayout::kClientSize.Height);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        move(screen->availableGeometry().center() - rect().center());
    }

    spnl1 = new QFrame(this);
    spnl1->setObjectName(QStringLiteral("spnl1"));
    spnl1->setFrameShape(QFrame::NoFrame);
    spnl1->setGeometry(qtRect(WindowLayout::spnl1));

    lblDoExtract = plainLabel(qtText(kInitialStatus), spnl1);
    lblDoExtract->setObjectName(QStringLiteral("lblDoExtract"));
    lblDoExtract->setGeometry(qtRect(WindowLayout::lblDoExtract));
    lblDoExtract->setAlignment(Qt::AlignHCenter | Qt::AlignTop);

    pnl1 = new QFrame(spnl1);
    pnl1->setObjectName(QStringLiteral("pnl1"));
    pnl1->setFrameShape(QFrame::NoFrame);
    pnl1->setGeometry(qtRect(WindowLayout::pnl1));

    Label1 = plainLabel(qtText(kGalleryLinkText), pnl1);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(qtRect(WindowLayout::Label1));
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setFont(qtFont(WindowLayout::kLinkFont));
    Label1->setCursor(Qt::PointingHandCursor);
    Label1->installEventFilter(this);

    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setGeometry(qtRect(WindowLayout::ProgressBar1));
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);
}

void TForm1::buildMenu() {
    pm1 = new QMenu(this);
    pm1->setObjectName(QStringLiteral("pm1"));
    for (const TMenuItem& item : kMenuItems) {
        QAction* action = pm1->addAction(
            qtText(item.Caption), this, [this, command = item.Command] { FCore.Command(command); });
        action->setObjectName(qtText(item.Name));
    }
    T1 = pm1->findChild<QAction*>(QStringLiteral("T1"));
    W1 = pm1->findChild<QAction*>(QStringLiteral("W1"));
    Spotlight1 = pm1->findChild<QAction*>(QStringLiteral("Spotlight1"));
}

void TForm1::FormCreate() {
    setAcceptDrops(true);
    lblDoExtract->setAlignment(Qt::AlignCenter);
    lblDoExtract->resize(spnl1->width(), lblDoExtract->height());
    pnl1->setVisible(FCore.GalleryLinkVisible());
}

void TForm1::FormDestroy() {
    setAcceptDrops(false);
    // No report reaches the window after this; those already posted die with it.
    FCore.FormDestroy();
}

void TForm1::T1Click() {
    FCore.T1Click();
}

void TForm1::W1Click() {
    FCore.W1Click();
}

void TForm1::Label1Click() {
    FCore.Label1Click();
}

void TForm1::Spotlight1Click() {
    FCore.Spotlight1Click();
}

void TForm1::WMDropFiles(const QStringList& paths) {
    for (const QString& path : paths) Addtolst(path.toStdU16String());
    StartExtractionRun();
}

void TForm1::Addtolst(const std::u16string& str) {
    FCore.Addtolst(str);
}

void TForm1::StartExtractionRun() {
    FCore.StartExtractionRun();
    emit extractionRunStarted();
}

void TForm1::applyPostedReports() {
    FCore.ApplyPostedReports([this](const TWindowState& state) { showState(state); });
}

void TForm1::DoProgress(const TRunReport& report) {
    showState(FCore.DoProgress(report));
}

void TForm1::showState(const TWindowState& state) {
    lblDoExtract->setText(QString::fromStdU16String(state.Label));
    lblDoExtract->setToolTip(plainToolTip(state.ToolTip));
    ProgressBar1->setValue(state.Bar);
    emit statusShown(lblDoExtract->text(), ProgressBar1->value());
}

void TForm1::contextMenuEvent(QContextMenuEvent* event) {
    pm1->popup(event->globalPos());
    event->accept();
}

void TForm1::dragEnterEvent(QDragEnterEvent* event) {
    if (!localFiles(event->mimeData()).isEmpty()) {
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

void TForm1::dragMoveEvent(QDragMoveEvent* event) {
    if (!localFiles(event->mimeData()).isEmpty()) {
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

void TForm1::dropEvent(QDropEvent* event) {
    const QStringList paths = localFiles(event->mimeData());
    if (paths.isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    WMDropFiles(paths);
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Label1 && event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton &&
            Label1->rect().contains(mouse->position().toPoint())) {
            Label1Click();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
