// Where the hand-over channel lives and who may use it (POSIX): only in a folder of this
// user's that nobody else may enter, made under the temporary folder when there is no runtime
// folder; a name held by anything but a channel this user left behind is left alone; and
// neither end talks to a process of another user. The cases that need another user run as
// root, which can become one; elsewhere they skip, saying why.
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFile>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <cstring>
#include <functional>
#include <future>

#include "app/qt/single_instance.h"

namespace {

constexpr uid_t kStranger = 65534;  // "nobody"

QByteArray native(const QString& path) {
    return QFile::encodeName(path);
}

struct FolderFacts {
    bool exists = false;
    bool isFolder = false;
    uid_t owner = 0;
    mode_t mode = 0;
};

FolderFacts factsOf(const QString& path) {
    struct stat info;
    if (lstat(native(path).constData(), &info) != 0) return {};
    return {true, S_ISDIR(info.st_mode), info.st_uid, info.st_mode & 07777};
}

// A socket of this process's bound at `path` and closed again: what a window that died leaves.
bool leaveSocketBehind(const QString& path) {
    const int s = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = native(path);
    if (s < 0 || static_cast<size_t>(name.size()) >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, name.constData(), static_cast<size_t>(name.size()));
    const bool bound = bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(s);
    return bound;
}

int connectTo(const QByteArray& path) {
    const int s = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), static_cast<size_t>(path.size()));
    if (s < 0 || connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return -1;
    return s;
}

// Whether a byte arrives on `s` within `milliseconds`; the byte read into `byte`.
bool byteArrives(int s, char& byte, int milliseconds) {
    pollfd ready{s, POLLIN, 0};
    return poll(&ready, 1, milliseconds) == 1 && read(s, &byte, 1) == 1;
}

// Runs `work` in a child process as another user; its exit status is the child's.
pid_t asStranger(const std::function<int()>& work) {
    const pid_t pid = fork();
    if (pid == 0) {
        if (setgid(kStranger) != 0 || setuid(kStranger) != 0) _exit(99);
        _exit(work());
    }
    return pid;
}

// Serves this thread's events until the child has ended; its exit status, or -1.
int waitServing(pid_t child) {
    int status = 0;
    if (!QTest::qWaitFor([&] { return waitpid(child, &status, WNOHANG) == child; }, 20000)) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

enum class Runtime { Unset, Private, OthersMayEnter, Relative };
enum class Fallback { Absent, OwnPrivate, OwnOthersMayEnter, Link, File, StrangersFolder };
enum class Expected { InRuntime, InFallback, Nowhere };

}  // namespace

Q_DECLARE_METATYPE(Runtime)
Q_DECLARE_METATYPE(Fallback)
Q_DECLARE_METATYPE(Expected)

class ChannelPlaceTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void channelLivesInAFolderOnlyThisUserEnters_data();
    void channelLivesInAFolderOnlyThisUserEnters();
    void namesHeldByOthersAreLeftAlone_data();
    void namesHeldByOthersAreLeftAlone();
    void channelOfAWindowThatDiedIsTakenOver();
    void aStrangerIsNotHeard();
    void packsAreNotHandedToAStranger();

private:
    QByteArray FRuntime, FTemp;
    bool FHadRuntime = false, FHadTemp = false;
};

void ChannelPlaceTest::initTestCase() {
    FHadRuntime = qEnvironmentVariableIsSet("XDG_RUNTIME_DIR");
    FRuntime = qgetenv("XDG_RUNTIME_DIR");
    FHadTemp = qEnvironmentVariableIsSet("TMPDIR");
    FTemp = qgetenv("TMPDIR");
}

void ChannelPlaceTest::cleanup() {
    FHadRuntime ? qputenv("XDG_RUNTIME_DIR", FRuntime) : qunsetenv("XDG_RUNTIME_DIR");
    FHadTemp ? qputenv("TMPDIR", FTemp) : qunsetenv("TMPDIR");
}

void ChannelPlaceTest::channelLivesInAFolderOnlyThisUserEnters_data() {
    QTest::addColumn<Runtime>("runtime");
    QTest::addColumn<Fallback>("fallback");
    QTest::addColumn<Expected>("expected");
    QTest::newRow("private runtime folder")
        << Runtime::Private << Fallback::Absent << Expected::InRuntime;
    QTest::newRow("no runtime folder: one is made")
        << Runtime::Unset << Fallback::Absent << Expected::InFallback;
    QTest::newRow("runtime folder others may enter")
        << Runtime::OthersMayEnter << Fallback::Absent << Expected::InFallback;
    QTest::newRow("relative runtime folder")
        << Runtime::Relative << Fallback::Absent << Expected::InFallback;
    QTest::newRow("own private folder already there")
        << Runtime::Unset << Fallback::OwnPrivate << Expected::InFallback;
    QTest::newRow("own folder others may enter")
        << Runtime::Unset << Fallback::OwnOthersMayEnter << Expected::Nowhere;
    QTest::newRow("a link in its place") << Runtime::Unset << Fallback::Link << Expected::Nowhere;
    QTest::newRow("a file in its place") << Runtime::Unset << Fallback::File << Expected::Nowhere;
    QTest::newRow("another user's folder")
        << Runtime::Unset << Fallback::StrangersFolder << Expected::Nowhere;
}

void ChannelPlaceTest::channelLivesInAFolderOnlyThisUserEnters() {
    QFETCH(Runtime, runtime);
    QFETCH(Fallback, fallback);
    QFETCH(Expected, expected);
    if (fallback == Fallback::StrangersFolder && geteuid() != 0) {
        QSKIP("giving a folder to another user needs root");
    }
    QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    const QString runtimeFolder = scratch.filePath("runtime");
    const QString temp = scratch.filePath("tmp");
    const QString folder = temp + "/pelmora-" + QString::number(geteuid());
    QVERIFY(mkdir(native(temp).constData(), 01777) == 0 &&
            chmod(native(temp).constData(), 01777) == 0);
    qputenv("TMPDIR", native(temp));
    switch (runtime) {
        case Runtime::Unset:
            qunsetenv("XDG_RUNTIME_DIR");
            break;
        case Runtime::Private:
        case Runtime::OthersMayEnter:
            QVERIFY(mkdir(native(runtimeFolder).constData(), 0700) == 0);
            if (runtime == Runtime::OthersMayEnter)
                QVERIFY(chmod(native(runtimeFolder).constData(), 0755) == 0);
            qputenv("XDG_RUNTIME_DIR", native(runtimeFolder));
            break;
        case Runtime::Relative:
            qputenv("XDG_RUNTIME_DIR", "runtime");
            break;
    }
    const QString elsewhere = scratch.filePath("elsewhere");
    QVERIFY(mkdir(native(elsewhere).constData(), 0700) == 0);
    switch (fallback) {
        case Fallback::Absent:
            break;
        case Fallback::OwnPrivate:
            QVERIFY(mkdir(native(folder).constData(), 0700) == 0);
            break;
        case Fallback::OwnOthersMayEnter:
            QVERIFY(mkdir(native(folder).constData(), 0700) == 0);
            QVERIFY(chmod(native(folder).constData(), 0733) == 0);
            break;
        case Fallback::Link:
            QVERIFY(symlink(native(elsewhere).constData(), native(folder).constData()) == 0);
            break;
        case Fallback::File:
            QVERIFY(QFile(folder).open(QIODevice::WriteOnly));
            break;
        case Fallback::StrangersFolder:
            QVERIFY(mkdir(native(folder).constData(), 0700) == 0);
            QVERIFY(chown(native(folder).constData(), kStranger, kStranger) == 0);
            break;
    }
    const FolderFacts before = factsOf(folder);

    const QString channel = SessionChannelName();

    switch (expected) {
        case Expected::InRuntime:
            QCOMPARE(channel, runtimeFolder + "/pelmora.socket");
            QVERIFY(!factsOf(folder).exists);
            break;
        case Expected::InFallback: {
            QCOMPARE(channel, folder + "/pelmora.socket");
            const FolderFacts made = factsOf(folder);
            QVERIFY(made.isFolder);
            QCOMPARE(made.owner, geteuid());
            QCOMPARE(made.mode, mode_t{0700});
            // The window can listen there, and a second start reaches it.
            TPackChannel window(channel);
            QVERIFY(window.Listen());
            break;
        }
        case Expected::Nowhere: {
            QCOMPARE(channel, QString());
            // What was there is as it was.
            const FolderFacts after = factsOf(folder);
            QCOMPARE(after.isFolder, before.isFolder);
            QCOMPARE(after.owner, before.owner);
            QCOMPARE(after.mode, before.mode);
            QVERIFY(!QFile::exists(elsewhere + "/pelmora.socket"));
            TPackChannel window(channel);
            QVERIFY(!window.Listen());
            QVERIFY(!HandPacksToRunningWindow(channel, {"/p/a.themepack"}, 1000));
            break;
        }
    }
}

void ChannelPlaceTest::namesHeldByOthersAreLeftAlone_data() {
    QTest::addColumn<QString>("kind");
    for (const char* kind : {"file", "link", "folder", "another user's socket"}) {
        QTest::newRow(kind) << kind;
    }
}

// The channel's name is taken by something that is not a channel this user left behind: it
// stays as it is, the window runs on its own, and a second start keeps its packs.
void ChannelPlaceTest::namesHeldByOthersAreLeftAlone() {
    QFETCH(QString, kind);
    if (kind == "another user's socket" && geteuid() != 0) {
        QSKIP("giving a socket to another user needs root");
    }
    QTemporaryDir scratch;
    const QString channel = scratch.filePath("pelmora.socket");
    const QString target = scratch.filePath("notes.txt");
    QFile notes(target);
    QVERIFY(notes.open(QIODevice::WriteOnly) && notes.write("the user's own") == 14);
    notes.close();
    if (kind == "file") {
        QVERIFY(QFile::copy(target, channel));
    } else if (kind == "link") {
        QVERIFY(symlink(native(target).constData(), native(channel).constData()) == 0);
    } else if (kind == "folder") {
        QVERIFY(mkdir(native(channel).constData(), 0700) == 0);
    } else {
        QVERIFY(leaveSocketBehind(channel));
        QVERIFY(chown(native(channel).constData(), kStranger, kStranger) == 0);
    }
    const FolderFacts before = factsOf(channel);

    TPackChannel window(channel);
    QVERIFY(!window.Listen());
    QVERIFY(!HandPacksToRunningWindow(channel, {"/p/a.themepack"}, 1000));

    const FolderFacts after = factsOf(channel);
    QVERIFY(after.exists);
    QCOMPARE(after.isFolder, before.isFolder);
    QCOMPARE(after.owner, before.owner);
    QCOMPARE(after.mode, before.mode);
    if (kind == "file") {
        QFile file(channel);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("the user's own"));
    }
    QFile original(target);
    QVERIFY(original.open(QIODevice::ReadOnly));
    QCOMPARE(original.readAll(), QByteArray("the user's own"));
}

void ChannelPlaceTest::channelOfAWindowThatDiedIsTakenOver() {
    QTemporaryDir scratch;
    const QString channel = scratch.filePath("pelmora.socket");
    QVERIFY(leaveSocketBehind(channel));
    TPackChannel window(channel);
    QVERIFY(window.Listen());
    QSignalSpy received(&window, &TPackChannel::packsReceived);
    auto handed = std::async(std::launch::async, [&] {
        return HandPacksToRunningWindow(channel, {"/p/a.themepack"}, 5000);
    });
    QVERIFY(QTest::qWaitFor(
        [&] { return handed.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
        10000));
    QVERIFY(handed.get());
    QCOMPARE(received.count(), 1);
}

// Another user's process that reaches the window's channel is not heard: its packs are not
// queued and it gets no answer.
void ChannelPlaceTest::aStrangerIsNotHeard() {
    if (geteuid() != 0) QSKIP("acting as another user needs root");
    QTemporaryDir scratch;
    // The stranger may pass through the folder and use the socket, as if the channel's
    // folder had been opened to others.
    QVERIFY(chmod(native(scratch.path()).constData(), 0711) == 0);
    const QString channel = scratch.filePath("pelmora.socket");
    TPackChannel window(channel);
    QVERIFY(window.Listen());
    QVERIFY(chmod(native(channel).constData(), 0777) == 0);
    QSignalSpy received(&window, &TPackChannel::packsReceived);
    const std::string message = *HandOver::Encode({u"/home/stranger/Planted.themepack"});
    const QByteArray path = native(channel);

    const pid_t stranger = asStranger([&] {
        const int s = connectTo(path);
        if (s < 0) return 98;
        if (write(s, message.data(), message.size()) != static_cast<ssize_t>(message.size()))
            return 97;
        char answer = 0;
        return byteArrives(s, answer, 5000) && answer == HandOver::kTaken ? 0 : 1;
    });
    QCOMPARE(waitServing(stranger), 1);
    QCOMPARE(received.count(), 0);
}

// A start of this user that finds another user's process at the channel keeps its packs: their
// paths are not sent to it.
void ChannelPlaceTest::packsAreNotHandedToAStranger() {
    if (geteuid() != 0) QSKIP("acting as another user needs root");
    QTemporaryDir scratch;
    QVERIFY(chmod(native(scratch.path()).constData(), 0777) == 0);
    const QByteArray path = native(scratch.filePath("pelmora.socket"));
    int listening[2];
    QVERIFY(pipe(listening) == 0);

    // The stranger listens, answers "taken" to whoever connects, and tells by its exit status
    // whether anything reached it.
    const pid_t stranger = asStranger([&] {
        close(listening[0]);
        const int s = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.constData(), static_cast<size_t>(path.size()));
        if (bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            listen(s, 4) != 0) {
            return 98;
        }
        if (write(listening[1], "L", 1) != 1) return 97;
        pollfd caller{s, POLLIN, 0};
        if (poll(&caller, 1, 10000) != 1) return 96;
        const int c = accept(s, nullptr, nullptr);
        char byte = 0;
        const bool heard = byteArrives(c, byte, 3000);
        if (heard) {
            const char taken = HandOver::kTaken;
            if (write(c, &taken, 1) != 1) return 95;
        }
        return heard ? 1 : 0;
    });
    close(listening[1]);
    char ready = 0;
    QVERIFY(read(listening[0], &ready, 1) == 1);
    close(listening[0]);

    QVERIFY(
        !HandPacksToRunningWindow(QFile::decodeName(path), {"/home/ana/Private.themepack"}, 3000));
    QCOMPARE(waitServing(stranger), 0);
}

QTEST_GUILESS_MAIN(ChannelPlaceTest)
#include "channel_place_posix_test.moc"
