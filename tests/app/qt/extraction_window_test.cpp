// The extraction run through the window, offscreen: packs dropped on it are extracted beside
// themselves, the progress bar and the status label end as the user should see them, failed
// packs and failed members are named, and the window closes safely while a run is in flight.
#include <QApplication>
#include <QDropEvent>
#include <QHelpEvent>
#include <QLabel>
#include <QMimeData>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QUrl>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "app/qt/form1.h"
#include "pack_maker.h"

namespace packs = packmaker::qt;
using packmaker::MemberFault;
using packs::Member;

namespace {

TFormServices quietServices() {
    TFormServices services;
    services.ExploreFolder = [](const std::u16string&) { return true; };
    services.ShellOpen = [](const std::u16string&) {};
    return services;
}

// Drops the files on the window the way the desktop does: a drag entering, then the drop.
void dropFiles(TForm1& form, const QStringList& paths) {
    QMimeData data;
    QList<QUrl> urls;
    for (const QString& path : paths) urls << QUrl::fromLocalFile(path);
    data.setUrls(urls);
    const QPointF centre(form.width() / 2.0, form.height() / 2.0);
    QDragEnterEvent enter(centre.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&form, &enter);
    QDropEvent drop(centre, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&form, &drop);
}

// Waits until the worker has nothing left to do and every report it made has been applied to
// the window: no report can come after that.
bool settle(TForm1& form) {
    return QTest::qWaitFor([&] { return form.ExtractionIdle() && !form.ReportsWaiting(); }, 60000);
}

// The tooltip as the user reads it: Qt renders it as the markup it is given.
QString shownToolTip(const QWidget* widget) {
    QTextDocument shown;
    shown.setHtml(widget->toolTip());
    return shown.toPlainText();
}

}  // namespace

class ExtractionWindowTest : public QObject {
    Q_OBJECT

private slots:
    void droppedPackIsExtractedBesideIt_data();
    void droppedPackIsExtractedBesideIt();
    void barAndLabelFollowThePack();
    void packTextInTheToolTipIsShownAsItIs();
    void failedPacksAreNamedAndTheOthersExtracted_data();
    void failedPacksAreNamedAndTheOthersExtracted();
    void packsWithFailedMembersEndInTheFailureLabel_data();
    void packsWithFailedMembersEndInTheFailureLabel();
    void droppingAFinishedPackAgainReplacesItsFiles();
    void aRunOverAnEmptyQueueChangesNothing();
    void closingWhileARunIsInFlight();
    void twoHundredDropsWhileRunsAreInFlight();
};

void ExtractionWindowTest::droppedPackIsExtractedBesideIt_data() {
    QTest::addColumn<QString>("pack");
    QTest::addColumn<std::vector<Member>>("members");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("checked");
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("nested members by bare name, any letter case")
        << "Autumn.themepack"
        << std::vector<Member>{{"Autumn.theme", "[Theme]"},
                               {"DesktopBackground/img1.jpg", "one"},
                               {"DesktopBackground/img2.PNG", "two"},
                               {"DesktopBackground/deeper/IMG3.JPG", "three"}}
        << "Autumn" << QStringList{"IMG3.JPG", "img1.jpg", "img2.PNG"} << "IMG3.JPG"
        << QByteArray("three");
    QTest::newRow("the later of two bare names wins")
        << "Twice.themepack"
        << std::vector<Member>{{"one/same.jpg", "earlier"}, {"two/same.jpg", "later"}} << "Twice"
        << QStringList{"same.jpg"} << "same.jpg" << QByteArray("later");
    QTest::newRow("only the last extension goes")
        << "a.b.deskthemepack" << std::vector<Member>{{"x.png", "x"}} << "a.b"
        << QStringList{"x.png"} << "x.png" << QByteArray("x");
    QTest::newRow("no picture at all")
        << "Plain.themepack" << std::vector<Member>{{"Plain.theme", "[Theme]"}} << "Plain"
        << QStringList{} << "" << QByteArray();
}

void ExtractionWindowTest::droppedPackIsExtractedBesideIt() {
    QFETCH(QString, pack);
    QFETCH(std::vector<Member>, members);
    QFETCH(QString, folder);
    QFETCH(QStringList, files);
    QFETCH(QString, checked);
    QFETCH(QByteArray, content);
    QTemporaryDir scratch;
    QVERIFY(packs::makePack(scratch.filePath(pack), members));
    TForm1 form(quietServices());

    dropFiles(form, {scratch.filePath(pack)});
    QVERIFY(settle(form));

    QCOMPARE(packs::filesUnder(scratch.filePath(folder)), files);
    if (!checked.isEmpty()) {
        QCOMPARE(packs::readFile(scratch.filePath(folder + "/" + checked)), content);
    }
    QCOMPARE(form.lblDoExtract->text(), QStringLiteral("Complete!"));
    QCOMPARE(form.lblDoExtract->toolTip(), QString());
    QCOMPARE(form.ProgressBar1->value(), 100);
    QCOMPARE(form.PackQueue()->Count(), size_t{0});
}

// Every report the window applied, as the user saw it: the label and the bar together.
void ExtractionWindowTest::barAndLabelFollowThePack() {
    QTemporaryDir scratch;
    const QString pack = scratch.filePath("Autumn.themepack");
    QVERIFY(packs::makePack(pack, {{"Autumn.theme", "[Theme]"},
                                   {"DesktopBackground/img1.jpg", "one"},
                                   {"DesktopBackground/img2.PNG", "two"},
                                   {"DesktopBackground/img3.jpg", "three"}}));
    TForm1 form(quietServices());
    QStringList shown;
    connect(&form, &TForm1::statusShown, [&](const QString& text, int bar) {
        shown << QStringLiteral("%1 @%2").arg(text).arg(bar);
    });

    dropFiles(form, {pack});
    QVERIFY(settle(form));

    // Opened (100), reset, one report per member of the four, the final 100, then done.
    const QStringList expected{"Autumn...100% @100", " @0",
                               "Autumn...25% @25",   "Autumn...50% @50",
                               "Autumn...75% @75",   "Autumn...100% @100",
                               "Autumn...100% @100", "Complete! @100"};
    QCOMPARE(shown, expected);
}

// A pack's names are data from a stranger: whatever markup they hold is shown as the text it
// is, never rendered (no picture loaded from disk, no heading, no link).
void ExtractionWindowTest::packTextInTheToolTipIsShownAsItIs() {
    QTemporaryDir scratch;
    const QString name = "<img src=pic.png><h1>YOUR FILES<a href=x>";
    const QString broken = scratch.filePath(name + ".themepack");
    QVERIFY(packs::writeFile(broken, "not a cabinet"));
    const QString good = scratch.filePath("Good.themepack");
    QVERIFY(packs::makePack(good, {{"g.jpg", "g"}}));
    TForm1 form(quietServices());
    QStringList shown;
    connect(&form, &TForm1::statusShown, [&](const QString& text) { shown << text; });

    // Dropped last, the broken pack goes first: its failure shows while the run goes on.
    dropFiles(form, {good, broken});
    QVERIFY(settle(form));

    QVERIFY2(shown.contains(name + "... failed"), qPrintable(shown.join(" | ")));
    QCOMPARE(form.lblDoExtract->textFormat(), Qt::PlainText);
    QCOMPARE(form.lblDoExtract->text(), QStringLiteral("Complete! 1 pack failed"));
    const QString expected = broken + ": Invalid file - not a cabinet file";
    QCOMPARE(shownToolTip(form.lblDoExtract), expected);

    // The tooltip as Qt pops it up over the label.
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const QPoint inside = form.lblDoExtract->rect().center();
    QHelpEvent hover(QEvent::ToolTip, inside, form.lblDoExtract->mapToGlobal(inside));
    QApplication::sendEvent(form.lblDoExtract, &hover);
    QLabel* tip = nullptr;
    QVERIFY(QTest::qWaitFor([&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->inherits("QTipLabel") && widget->isVisible())
                tip = qobject_cast<QLabel*>(widget);
        }
        return tip != nullptr;
    }));
    QTextDocument rendered;
    rendered.setHtml(tip->text());
    QCOMPARE(rendered.toPlainText(), expected);
    QVERIFY(!tip->text().contains("<img"));
}

void ExtractionWindowTest::failedPacksAreNamedAndTheOthersExtracted_data() {
    QTest::addColumn<QStringList>("broken");
    QTest::addColumn<QString>("label");
    QTest::newRow("one") << QStringList{"Broken"} << "Complete! 1 pack failed";
    QTest::newRow("two") << QStringList{"Broken", "Junk"} << "Complete! 2 packs failed";
}

void ExtractionWindowTest::failedPacksAreNamedAndTheOthersExtracted() {
    QFETCH(QStringList, broken);
    QFETCH(QString, label);
    QTemporaryDir scratch;
    QStringList drop;
    QVERIFY(packs::makePack(scratch.filePath("Good1.themepack"), {{"g1.jpg", "1"}}));
    drop << scratch.filePath("Good1.themepack");
    for (const QString& name : broken) {
        QVERIFY(packs::writeFile(scratch.filePath(name + ".themepack"), "not a cabinet"));
        drop << scratch.filePath(name + ".themepack");
    }
    QVERIFY(packs::makePack(scratch.filePath("Good2.themepack"), {{"g2.png", "2"}}));
    drop << scratch.filePath("Good2.themepack");
    TForm1 form(quietServices());

    dropFiles(form, drop);
    QVERIFY(settle(form));

    QCOMPARE(packs::readFile(scratch.filePath("Good1/g1.jpg")), QByteArray("1"));
    QCOMPARE(packs::readFile(scratch.filePath("Good2/g2.png")), QByteArray("2"));
    QCOMPARE(form.PackQueue()->Count(), size_t{0});
    QCOMPARE(form.lblDoExtract->text(), label);
    QCOMPARE(form.ProgressBar1->value(), 100);
    const QString tip = shownToolTip(form.lblDoExtract);
    for (const QString& name : broken) {
        QVERIFY2(tip.contains(scratch.filePath(name + ".themepack") +
                              ": Invalid file - not a cabinet file"),
                 qPrintable(tip));
    }
    QVERIFY2(!tip.contains("Good"), qPrintable(tip));

    // The next successful run clears the failures away.
    dropFiles(form, {scratch.filePath("Good1.themepack")});
    QVERIFY(settle(form));
    QCOMPARE(form.lblDoExtract->text(), QStringLiteral("Complete!"));
    QCOMPARE(form.lblDoExtract->toolTip(), QString());
}

void ExtractionWindowTest::packsWithFailedMembersEndInTheFailureLabel_data() {
    packs::addMemberFaultRows();
}

void ExtractionWindowTest::packsWithFailedMembersEndInTheFailureLabel() {
    QFETCH(MemberFault, fault);
    const packs::DamagedPackScratch fixture(fault);
    const QTemporaryDir& scratch = fixture.scratch;
    const QString& damaged = fixture.pack;
    const packs::FailingPack& made = fixture.made;
    QVERIFY(!made.failing.isEmpty());
    const QString good = scratch.filePath("Good.themepack");
    QVERIFY(packs::makePack(good, {{"g.jpg", "g"}}));
    TForm1 form(quietServices());
    QStringList shown;
    connect(&form, &TForm1::statusShown, [&](const QString& text) { shown << text; });

    // Dropped last, the damaged pack goes first: its failure shows while the run goes on.
    dropFiles(form, {good, damaged});
    QVERIFY(settle(form));

    const QString trail = shown.join(" | ");
    const qsizetype failedAt = shown.indexOf("Damaged... failed");
    QVERIFY2(failedAt >= 0, qPrintable(trail));
    QVERIFY2(shown.indexOf("Good...100%", failedAt) > failedAt, qPrintable(trail));
    QVERIFY2(!shown.contains("Complete!"), qPrintable(trail));
    QCOMPARE(shown.last(), QStringLiteral("Complete! 1 pack failed"));
    QCOMPARE(form.lblDoExtract->text(), QStringLiteral("Complete! 1 pack failed"));
    QCOMPARE(form.ProgressBar1->value(), 100);
    QCOMPARE(packs::readFile(scratch.filePath("Good/g.jpg")), QByteArray("g"));

    // The tooltip names the pack, then each failed member with its reason, and nothing else.
    const QStringList tip = shownToolTip(form.lblDoExtract).split('\n');
    QCOMPARE(tip.size(), 1 + made.failing.size());
    QCOMPARE(tip[0], damaged + ": " +
                         QString::fromStdU16String(StatusText::MembersFailed(made.failing.size())));
    for (qsizetype i = 0; i < made.failing.size(); ++i) {
        const QString prefix = "    " + made.failing[i] + ": ";
        QVERIFY2(tip[i + 1].startsWith(prefix) && tip[i + 1].size() > prefix.size(),
                 qPrintable(tip[i + 1]));
    }
}

void ExtractionWindowTest::droppingAFinishedPackAgainReplacesItsFiles() {
    QTemporaryDir scratch;
    const QString pack = scratch.filePath("Autumn.themepack");
    QVERIFY(packs::makePack(pack, {{"DesktopBackground/img1.jpg", "original"}}));
    TForm1 form(quietServices());
    dropFiles(form, {pack});
    QVERIFY(settle(form));
    QVERIFY(packs::writeFile(scratch.filePath("Autumn/img1.jpg"), "changed since"));

    dropFiles(form, {pack});
    QVERIFY(settle(form));

    QCOMPARE(packs::readFile(scratch.filePath("Autumn/img1.jpg")), QByteArray("original"));
    QCOMPARE(form.lblDoExtract->text(), QStringLiteral("Complete!"));
}

void ExtractionWindowTest::aRunOverAnEmptyQueueChangesNothing() {
    QTemporaryDir scratch;
    QVERIFY(packs::writeFile(scratch.filePath("readme.txt"), "not a pack"));
    TForm1 form(quietServices());
    const QString before = form.lblDoExtract->text();

    dropFiles(form, {scratch.filePath("readme.txt")});
    QVERIFY(settle(form));

    QCOMPARE(form.lblDoExtract->text(), before);
    QCOMPARE(form.ProgressBar1->value(), 0);
    QCOMPARE(QDir(scratch.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList());
}

void ExtractionWindowTest::closingWhileARunIsInFlight() {
    QTemporaryDir scratch;
    const QString pack = scratch.filePath("Many.themepack");
    constexpr int kMembers = 60;
    std::vector<Member> members;
    for (int i = 0; i < kMembers; ++i) {
        members.push_back({QStringLiteral("d%1/m%1.jpg").arg(i), packs::noise(40000, i)});
    }
    QVERIFY(packs::makePack(pack, members));
    auto form = std::make_unique<TForm1>(quietServices());
    // The members after the first wait until the window is being closed, so that the close
    // surely comes while the pack is in hand, whatever the machine's speed.
    std::atomic<bool> closing{false};
    form->Core().AbCabExtractor1->SetOnConfirmProcessItem(
        [&](TComponent&, TAbArchiveItem* item, TAbProcessType, bool&) {
            if (item && item->FileName().ends_with(u"m0.jpg")) return;
            for (int waited = 0; !closing && waited < 10000; ++waited) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
    form->show();
    dropFiles(*form, {pack});
    QVERIFY(QTest::qWaitFor([&] { return !packs::filesUnder(scratch.filePath("Many")).isEmpty(); },
                            60000));
    closing = true;
    form->close();
    form.reset();

    // The run stopped short of the pack's end; the worker has ended with the window, so nothing
    // is written any more. The members released by the close race the window's stop request,
    // so how many land between the two depends on the machine (a sanitizer build lands more); a
    // run the close did not stop lands them all. No report reached a control that was gone
    // (the sanitizer builds watch for that).
    const QStringList files = packs::filesUnder(scratch.filePath("Many"));
    QVERIFY2(!files.isEmpty() && files.size() < kMembers, qPrintable(files.join(' ')));
    // Every file there (hidden ones included) is a whole member: no temporary file is left.
    for (const QString& file : files) {
        const auto member = std::find_if(members.begin(), members.end(), [&](const Member& m) {
            return m.storedName.endsWith('/' + file);
        });
        QVERIFY2(member != members.end(), qPrintable(file));
        QVERIFY2(packs::readFile(scratch.filePath("Many/" + file)) == member->content,
                 qPrintable(file));
    }
}

void ExtractionWindowTest::twoHundredDropsWhileRunsAreInFlight() {
    QTemporaryDir scratch;
    QStringList packs;
    for (int i = 0; i < 5; ++i) {
        const QString pack = scratch.filePath(QStringLiteral("P%1.themepack").arg(i));
        QVERIFY(packs::makePack(pack, {{"x/a.jpg", QByteArray(i + 1, 'a')}, {"b.png", "b"}}));
        packs << pack;
    }
    TForm1 form(quietServices());
    for (int drop = 0; drop < 200; ++drop) {
        dropFiles(form, {packs[drop % 5], packs[(drop * 3 + 2) % 5]});
        QCoreApplication::processEvents();
        if (drop % 20 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    QVERIFY(settle(form));
    QCOMPARE(form.PackQueue()->Count(), size_t{0});
    QCOMPARE(form.lblDoExtract->text(), QStringLiteral("Complete!"));
    QCOMPARE(form.ProgressBar1->value(), 100);
    for (int i = 0; i < 5; ++i) {
        QCOMPARE(packs::readFile(scratch.filePath(QStringLiteral("P%1/a.jpg").arg(i))),
                 QByteArray(i + 1, 'a'));
    }
}

QTEST_MAIN(ExtractionWindowTest)
#include "extraction_window_test.moc"
