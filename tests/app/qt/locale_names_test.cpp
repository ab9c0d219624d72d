// How the Qt view tells queued paths apart: the collation of a locale with letter case ignored.
// The locale is pinned, so that the machine's own never decides the outcome.
#include "app/qt/locale_names.h"

#include <QTest>

class LocaleNamesTest : public QObject {
    Q_OBJECT

private slots:
    void comparesUnderTheLocale_data();
    void comparesUnderTheLocale();
    void theQueueUsesIt();
};

void LocaleNamesTest::comparesUnderTheLocale_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<bool>("same");
    QTest::newRow("identical") << "en_US"
                               << "/p/Autumn.themepack"
                               << "/p/Autumn.themepack" << true;
    QTest::newRow("letter case") << "en_US"
                                 << "/Packs/Autumn.themepack"
                                 << "/packs/AUTUMN.themepack" << true;
    QTest::newRow("accented letter case") << "en_US" << QString::fromUtf16(u"/p/Été.themepack")
                                          << QString::fromUtf16(u"/p/ÉTÉ.themepack") << true;
    QTest::newRow("accents differ") << "en_US" << QString::fromUtf16(u"/p/Ete.themepack")
                                    << QString::fromUtf16(u"/p/Été.themepack") << false;
    QTest::newRow("other folder") << "en_US"
                                  << "/p/Autumn.themepack"
                                  << "/q/Autumn.themepack" << false;
    // In Turkish the capital of "i" is "İ": "I" is another letter.
    QTest::newRow("dotless capital in English") << "en_US"
                                                << "/p/Istanbul.themepack"
                                                << "/p/istanbul.themepack" << true;
    QTest::newRow("dotless capital in Turkish") << "tr_TR"
                                                << "/p/Istanbul.themepack"
                                                << "/p/istanbul.themepack" << false;
}

void LocaleNamesTest::comparesUnderTheLocale() {
    QFETCH(QString, locale);
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(bool, same);
    const TNameComparison sameName = LocaleNameComparison(QLocale(locale));
    QCOMPARE(sameName(first.toStdU16String(), second.toStdU16String()), same);
    QCOMPARE(sameName(second.toStdU16String(), first.toStdU16String()), same);
}

void LocaleNamesTest::theQueueUsesIt() {
    TPackQueue queue(LocaleNameComparison(QLocale("en_US")));
    QVERIFY(queue.Addtolst(u"/p/\u00c9t\u00e9.themepack"));
    QVERIFY(!queue.Addtolst(u"/p/\u00c9T\u00c9.themepack"));
    QVERIFY(queue.Addtolst(u"/p/Ete.themepack"));
    QCOMPARE(queue.Count(), size_t{2});
}

QTEST_GUILESS_MAIN(LocaleNamesTest)
#include "locale_names_test.moc"
