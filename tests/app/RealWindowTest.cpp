// The real program as a user starts it: the telvanta executable on a private
// Xvfb (no tray host), its settings and store in a temporary folder, its saved
// account registering at a local sipp registrar; closed as a window manager
// closes it. Also scripts/start.sh where no display can be had.

#include "QtTestSupport.h"
#include "SavedAccount.h"
#include "SippPeer.h"
#include "X11Probe.h"
#include "XvfbSession.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using testsupport::SippPeer;
using testsupport::X11Probe;
using testsupport::XvfbSession;

namespace {

constexpr int kStartTimeoutMs = 30000;

// The environment of the program under test: this one's (the temporary user
// folders included) without the offscreen platform that Qt tests get.
QProcessEnvironment programEnvironment()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.remove(QStringLiteral("DISPLAY"));
    return environment;
}

} // namespace

class RealWindowTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void windowRegistersAndClosingItEndsTheProgram();
    void noDisplayIsExplained_data();
    void noDisplayIsExplained();

private:
    std::unique_ptr<testsupport::IsolatedUserFolders> folders_;
    QTemporaryDir stateHome_;
};

void RealWindowTest::initTestCase()
{
    folders_ = std::make_unique<testsupport::IsolatedUserFolders>();
    qputenv("XDG_STATE_HOME", QFile::encodeName(stateHome_.path())); // crash reports
}

void RealWindowTest::cleanupTestCase()
{
    folders_.reset();
}

void RealWindowTest::windowRegistersAndClosingItEndsTheProgram()
{
    XvfbSession display; // no tray host, as on many desktops
    QVERIFY2(display.ready(), display.output().c_str());
    SippPeer registrar("register_status.xml", { { "status", "200" } }, SippPeer::Transport::Udp, 1, 60);
    QVERIFY2(registrar.ready(), registrar.output().c_str());
    QVERIFY(testsupport::saveAccount(registrar.hostPort()));

    QProcess program;
    QProcessEnvironment environment = programEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), QString::fromStdString(display.display()));
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(QStringLiteral(TELVANTA_EXECUTABLE), {});
    QVERIFY2(program.waitForStarted(), qPrintable(program.errorString()));
    QByteArray output;
    auto readOutput = [&] {
        output += program.readAll();
        return output;
    };

    // Its window, on the screen, at the start-up size.
    X11Probe probe(display.display());
    XWindowId window = 0;
    const bool shown = QTest::qWaitFor(
        [&] {
            readOutput();
            window = probe.findTopLevel("Telvanta");
            return window && probe.isViewable(window);
        },
        kStartTimeoutMs);
    QVERIFY2(shown, output.constData());
    const X11Probe::Rect area = probe.geometry(window);
    QCOMPARE(QSize(area.width, area.height), QSize(340, 640));

    // The saved account registers at the local registrar.
    QVERIFY2(QTest::qWaitFor([&] { return readOutput().contains("registration success, status=200"); }, kStartTimeoutMs),
             output.constData());

    // Without a tray a close ends the program: cleanly, unregistered.
    QVERIFY(probe.requestClose(window));
    QVERIFY2(program.waitForFinished(20000), readOutput().constData());
    readOutput();
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    QCOMPARE(registrar.finish(), 0);
    QVERIFY2(registrar.messages().find("Expires: 0") != std::string::npos, registrar.messages().c_str());

    // Every controller and type the window uses was there.
    const QList<QByteArray> lines = output.split('\n');
    for (const QByteArray& line : lines)
        QVERIFY2(!line.contains("qrc:/qt/qml/OrbiVoiceQml/"), line.constData());
}

void RealWindowTest::noDisplayIsExplained_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("display");
    QTest::addColumn<QString>("message");

    QTest::newRow("the program, no display")
        << TELVANTA_EXECUTABLE << QString() << "neither DISPLAY (X11) nor WAYLAND_DISPLAY is set";
    QTest::newRow("the start script, no display")
        << TELVANTA_START_SCRIPT << QString() << "[run] No display to show the window on";
    // A display number that no server can have (X allows up to 65535 sockets).
    QTest::newRow("the start script, no X server at DISPLAY")
        << TELVANTA_START_SCRIPT << ":65533" << "[run] Cannot open the X display \":65533\"";
}

void RealWindowTest::noDisplayIsExplained()
{
    QFETCH(QString, program);
    QFETCH(QString, display);
    QFETCH(QString, message);
    QProcess process;
    QProcessEnvironment environment = programEnvironment();
    if (!display.isEmpty())
        environment.insert(QStringLiteral("DISPLAY"), display);
    environment.insert(QStringLiteral("TELVANTA_BUILD_DIR"), QStringLiteral(TELVANTA_BUILD_DIR));
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, {});
    QVERIFY(process.waitForFinished(30000));
    const QString output = QString::fromUtf8(process.readAll());
    QCOMPARE(process.exitStatus(), QProcess::NormalExit); // no abort, no core
    QCOMPARE(process.exitCode(), 1);
    QVERIFY2(output.contains(message), qPrintable(output));
    QVERIFY2(!output.contains("qt.qpa"), qPrintable(output)); // Qt never tried
}

QTEST_GUILESS_MAIN(RealWindowTest)

#include "RealWindowTest.moc"
