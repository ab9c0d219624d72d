// The hand-over between two starts of the program: packs named to a second start reach the
// running window whole and in order, a start without a running window keeps its packs, and a
// caller speaking nonsense, saying too much or too slowly, or crowding in beyond the limit is
// cut off without packs reaching the window. (Where the channel lives, and who may use it:
// channel_place_posix_test.cpp.)
#include "app/qt/single_instance.h"

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <future>
#include <memory>

class SingleInstanceTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void packsReachTheRunningWindowInOrder_data();
    void packsReachTheRunningWindowInOrder();
    void noRunningWindowKeepsThePacks();
    void windowThatDoesNotAnswerLeavesThePacksToTheCaller();
    void secondWindowLeavesTheChannelToTheFirst();
    void nonsenseIsCutOff_data();
    void nonsenseIsCutOff();
    void callerThatStallsIsCutOffAtTheDeadline();
    void callersBeyondTheLimitAreCutOffAtOnce();
    void packsBeyondOneMessageStayWithTheCaller();

private:
    // Hands `packs` over from another thread (the hand-over blocks) while this thread's event
    // loop serves the channel; answers what the hand-over answered.
    bool handOverWhileServing(const QStringList& packs);

    QTemporaryDir FFolder;
    QString FChannel;
};

void SingleInstanceTest::init() {
    QVERIFY(FFolder.isValid());
    FChannel = FFolder.filePath(QStringLiteral("channel-%1").arg(QTest::currentDataTag()));
    FChannel.replace(QLatin1Char(' '), QLatin1Char('-'));
}

bool SingleInstanceTest::handOverWhileServing(const QStringList& packs) {
    auto handed = std::async(std::launch::async, [this, packs] {
        return HandPacksToRunningWindow(FChannel, packs, 5000);
    });
    while (handed.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return handed.get();
}

void SingleInstanceTest::packsReachTheRunningWindowInOrder_data() {
    QTest::addColumn<QStringList>("packs");
    QTest::newRow("one") << QStringList{"/home/u/Autumn.themepack"};
    QTest::newRow("several in order")
        << QStringList{"/p/c.themepack", "/p/a.deskthemepack", "/p/b.themepack"};
    QTest::newRow("blanks and other scripts")
        << QStringList{"/p/my packs/Été à Paris.themepack", "/p/日本の秋.themepack"};
    QTest::newRow("not a pack by name: the window decides")
        << QStringList{"/p/notes.txt", "/p/x.themepack"};
    QStringList many;
    for (int i = 0; i < 500; ++i)
        many << QStringLiteral("/a/long/folder/name/pack%1.themepack").arg(i);
    QTest::newRow("more than one write") << many;
}

void SingleInstanceTest::packsReachTheRunningWindowInOrder() {
    QFETCH(QStringList, packs);
    TPackChannel window(FChannel);
    QVERIFY(window.Listen());
    QSignalSpy received(&window, &TPackChannel::packsReceived);
    QVERIFY(handOverWhileServing(packs));
    QCOMPARE(received.count(), 1);
    QCOMPARE(received.at(0).at(0).toStringList(), packs);
}

void SingleInstanceTest::noRunningWindowKeepsThePacks() {
    QVERIFY(!HandPacksToRunningWindow(FChannel, {"/p/a.themepack"}, 1000));
}

void SingleInstanceTest::windowThatDoesNotAnswerLeavesThePacksToTheCaller() {
    // A window closing while the packs arrive: it reads them but never says it took them.
    QLocalServer closing;
    QVERIFY(closing.listen(FChannel));
    connect(&closing, &QLocalServer::newConnection, &closing, [&closing] {
        QLocalSocket* socket = closing.nextPendingConnection();
        connect(socket, &QLocalSocket::readyRead, socket, [socket] {
            socket->readAll();
            socket->disconnectFromServer();
        });
    });
    QVERIFY(!handOverWhileServing({"/p/a.themepack"}));
}

void SingleInstanceTest::secondWindowLeavesTheChannelToTheFirst() {
    TPackChannel first(FChannel);
    QVERIFY(first.Listen());
    TPackChannel second(FChannel);
    QVERIFY(!second.Listen());
    QSignalSpy toFirst(&first, &TPackChannel::packsReceived);
    QSignalSpy toSecond(&second, &TPackChannel::packsReceived);
    QVERIFY(handOverWhileServing({"/p/a.themepack"}));
    QCOMPARE(toFirst.count(), 1);
    QCOMPARE(toSecond.count(), 0);
}

void SingleInstanceTest::nonsenseIsCutOff_data() {
    QTest::addColumn<QByteArray>("message");
    QTest::newRow("wrong tag") << QByteArray("X\0\0\0\4ab\0\0", 9);
    QTest::newRow("length beyond any command line") << QByteArray("P\x7f\xff\xff\xff", 5);
    // The limit is 64 * 4096 bytes; one more is refused before any of it is sent.
    QTest::newRow("length one beyond the limit") << QByteArray("P\0\x04\0\x01", 5);
    QTest::newRow("last path without its null") << QByteArray("P\0\0\0\3abc", 8);
}

void SingleInstanceTest::nonsenseIsCutOff() {
    QFETCH(QByteArray, message);
    TPackChannel window(FChannel);
    QVERIFY(window.Listen());
    QSignalSpy received(&window, &TPackChannel::packsReceived);
    QLocalSocket caller;
    caller.connectToServer(FChannel);
    QVERIFY(caller.waitForConnected(1000));
    caller.write(message);
    caller.flush();
    QTRY_COMPARE_WITH_TIMEOUT(caller.state(), QLocalSocket::UnconnectedState, 5000);
    QCOMPARE(received.count(), 0);
    QCOMPARE(caller.readAll(), QByteArray());
    // The channel still serves the next caller.
    QVERIFY(handOverWhileServing({"/p/a.themepack"}));
    QCOMPARE(received.count(), 1);
}

// Says part of a message on a channel and then nothing.
class StalledCaller {
public:
    explicit StalledCaller(const QString& channel) {
        FSocket.connectToServer(channel);
        if (FSocket.waitForConnected(1000)) {
            FSocket.write(QByteArray("P\0\0\0\x10/p/a.", 10));
            FSocket.flush();
        }
    }
    bool connected() const { return FSocket.state() == QLocalSocket::ConnectedState; }

private:
    QLocalSocket FSocket;
};

void SingleInstanceTest::callerThatStallsIsCutOffAtTheDeadline() {
    HandOver::TLimits limits;
    limits.Deadline = std::chrono::milliseconds(300);
    TPackChannel window(FChannel, limits);
    QVERIFY(window.Listen());
    QSignalSpy received(&window, &TPackChannel::packsReceived);
    StalledCaller stalled(FChannel);
    QVERIFY(stalled.connected());
    QTRY_VERIFY_WITH_TIMEOUT(!stalled.connected(), 10000);
    QCOMPARE(received.count(), 0);
    QVERIFY(handOverWhileServing({"/p/a.themepack"}));
    QCOMPARE(received.count(), 1);
}

void SingleInstanceTest::callersBeyondTheLimitAreCutOffAtOnce() {
    HandOver::TLimits limits;
    limits.MostCallers = 3;
    limits.Deadline = std::chrono::minutes(10);
    auto window = std::make_unique<TPackChannel>(FChannel, limits);
    QVERIFY(window->Listen());
    QSignalSpy received(window.get(), &TPackChannel::packsReceived);
    std::vector<std::unique_ptr<StalledCaller>> stalled;
    // The window takes callers in the order they connected.
    for (int i = 0; i < 3; ++i) stalled.push_back(std::make_unique<StalledCaller>(FChannel));
    StalledCaller oneTooMany(FChannel);
    QTRY_VERIFY_WITH_TIMEOUT(!oneTooMany.connected(), 10000);
    for (const auto& caller : stalled) QVERIFY(caller->connected());
    // The places are taken: a real hand-over is turned away too, and its start keeps its packs.
    QVERIFY(!handOverWhileServing({"/p/a.themepack"}));
    // Once the stalled callers are gone, their places serve again.
    stalled.clear();
    QVERIFY(QTest::qWaitFor([&] { return handOverWhileServing({"/p/b.themepack"}); }, 10000));
    QCOMPARE(received.count(), 1);
    QCOMPARE(received.at(0).at(0).toStringList(), QStringList{"/p/b.themepack"});
}

void SingleInstanceTest::packsBeyondOneMessageStayWithTheCaller() {
    TPackChannel window(FChannel);
    QVERIFY(window.Listen());
    QSignalSpy received(&window, &TPackChannel::packsReceived);
    // 70 paths of 4,000 bytes: more than the 64 * 4096 bytes one message may carry.
    QStringList packs;
    for (int i = 0; i < 70; ++i) packs << "/" + QString(3980, QChar('a' + i % 26)) + ".themepack";
    QVERIFY(!handOverWhileServing(packs));
    QCOMPARE(received.count(), 0);
    QVERIFY(handOverWhileServing(packs.mid(0, 60)));
    QCOMPARE(received.count(), 1);
}

QTEST_GUILESS_MAIN(SingleInstanceTest)
#include "single_instance_test.moc"
