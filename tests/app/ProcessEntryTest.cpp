// The process entry's pieces on the offscreen platform: the message handler's
// prefixes on standard error and in the in-app log, the lines of the start
// that bypass it, the application's names, a main QML file without a root
// object, and the check for a display.

#include "App.h"
#include "InAppLog.h"
#include "InAppLogSink.h"
#include "LogMessageHandler.h"
#include "ProcessEntry.h"
#include "QtTestSupport.h"
#include "SettingsController.h"

#include <QApplication>
#include <QFile>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <fcntl.h>
#include <memory>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Points this process's standard error at a file while it exists.
class StderrCapture {
public:
    // Flushes first so that text already buffered for the real stderr goes there. The original
    // descriptor is kept through dup. The file is truncated on open, and O_CLOEXEC keeps it from
    // leaking into exec'd children. dup2 points descriptor 2 at the file, and the extra descriptor
    // is then closed.
    explicit StderrCapture(const QString& path)
        : path_(path)
    {
        std::fflush(stderr);
        saved_ = ::dup(STDERR_FILENO);
        const int file = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ::dup2(file, STDERR_FILENO);
        ::close(file);
    }
    // Flushes into the file before descriptor 2 is given back its saved original.
    ~StderrCapture()
    {
        std::fflush(stderr);
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
    }
    // Flushes so that lines still in stdio's buffer reach the file, then reads the whole file from
    // its start. Later calls therefore see everything written since construction. Returns an empty
    // string if the file cannot be opened.
    QString text() const
    {
        std::fflush(stderr);
        QFile file(path_);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

private:
    QString path_;
    int saved_ = -1;
};

// A failing QVERIFY here returns only from this helper; the failure is recorded, but the caller
// goes on.
void writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

} // namespace

// Qt Test runs the slots in declared order. The first four slots run with no App.
// linesLoggedWhileAppStartsTakeQtsDefaultWay then creates app_ and stderr_, which the remaining
// tests reuse; each of those checks app_ first.
class ProcessEntryTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    // Before the engine's threads exist: this one forks.
    void fatalLineIsWrittenBeforeTheProcessEnds();
    void typeWithoutPrefixStillReachesBothOutputs();
    void applicationIsNamedAndKeepsRunningWithoutWindows();
    void missingDisplayIsExplained_data();
    void missingDisplayIsExplained();

    void linesLoggedWhileAppStartsTakeQtsDefaultWay();
    void linesAfterStartCarryTheirPrefix_data();
    void linesAfterStartCarryTheirPrefix();
    void mainFileWithoutRootObjectEndsAtOnce_data();
    void mainFileWithoutRootObjectEndsAtOnce();

private:
    QTemporaryDir dir_;
    testsupport::IsolatedUserFolders* folders_ = nullptr;
    // Active from linesLoggedWhileAppStartsTakeQtsDefaultWay to cleanupTestCase, so the later
    // tests read the same file.
    std::unique_ptr<StderrCapture> stderr_;
    std::unique_ptr<App> app_;
};

void ProcessEntryTest::initTestCase()
{
    folders_ = new testsupport::IsolatedUserFolders;
    // As in main: no handler but Qt's own until the process entry installs one.
    qInstallMessageHandler(nullptr);
    // Makes Qt's default handler write to standard error, where the capture can see it.
    qputenv("QT_FORCE_STDERR_LOGGING", "1");
}

void ProcessEntryTest::cleanupTestCase()
{
    // The App is shut down while the capture and the handler are still in place. The capture is
    // restored before the handler is removed.
    if (app_)
        app_->shutdown();
    app_.reset();
    stderr_.reset();
    qInstallMessageHandler(nullptr);
    delete folders_;
}

void ProcessEntryTest::fatalLineIsWrittenBeforeTheProcessEnds()
{
    const QString path = dir_.filePath("fatal.txt");
    // The fork keeps qFatal's abort to the child; the parent only reads what the child left
    // behind.
    const pid_t child = ::fork();
    if (child == 0) {
        StderrCapture capture(path);
        qInstallMessageHandler(&LogMessageHandler::handle);
        qFatal("fatal marker %d", 7);
        ::_exit(0); // not reached
    }
    QVERIFY(child > 0);
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    QVERIFY(WIFSIGNALED(status));
    // Passing needs the child to die of SIGABRT with "[F] fatal marker 7" already in the file.
    // That shows the handler wrote and flushed the line before the process ended.
    QCOMPARE(WTERMSIG(status), SIGABRT); // Qt's own end of a fatal message
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll().contains("[F] fatal marker 7\n"));
}

void ProcessEntryTest::typeWithoutPrefixStillReachesBothOutputs()
{
    InAppLog log;
    InAppLogSink::attach(&log);
    {
        StderrCapture capture(dir_.filePath("unknown.txt"));
        // 42 is none of Qt's message types. The handler must still write the bare text, with no
        // prefix, to standard error and to the in-app log.
        LogMessageHandler::handle(static_cast<QtMsgType>(42), QMessageLogContext(), QStringLiteral("bare line"));
        // Checked inside the block, while the capture still owns descriptor 2.
        QCOMPARE(capture.text(), QStringLiteral("bare line\n"));
    }
    // Detached before `log` goes out of scope, so the sink is left without the pointer.
    InAppLogSink::detach(&log);
    QCOMPARE(log.text(), QStringLiteral("bare line"));
}

void ProcessEntryTest::applicationIsNamedAndKeepsRunningWithoutWindows()
{
    auto* application = qobject_cast<QApplication*>(QCoreApplication::instance());
    QVERIFY(application);
    ProcessEntry::configureApplication(*application);
    QCOMPARE(QCoreApplication::applicationName(), QStringLiteral("Telvanta"));
    QCOMPARE(QCoreApplication::organizationName(), QStringLiteral("Telvanta"));
    QCOMPARE(QCoreApplication::applicationVersion(), QStringLiteral("1.1.4"));
    QVERIFY(!QApplication::quitOnLastWindowClosed());
    QVERIFY(!QApplication::windowIcon().isNull());
    // Besides being non-null, the icon must yield a 32×32 pixmap, so it has an image it can draw.
    QVERIFY(!QApplication::windowIcon().pixmap(32, 32).isNull());
    // The renderer that repaints only what changed.
    QCOMPARE(QQuickWindow::sceneGraphBackend(), QStringLiteral("software"));
}

void ProcessEntryTest::missingDisplayIsExplained_data()
{
    QTest::addColumn<QByteArray>("platform");
    QTest::addColumn<QByteArray>("x11");
    QTest::addColumn<QByteArray>("wayland");
    QTest::addColumn<bool>("refused");

    QTest::newRow("nothing") << QByteArray() << QByteArray() << QByteArray() << true;
    QTest::newRow("X11") << QByteArray() << QByteArray(":0") << QByteArray() << false;
    QTest::newRow("Wayland") << QByteArray() << QByteArray() << QByteArray("wayland-0") << false;
    QTest::newRow("platform chosen by hand") << QByteArray("offscreen") << QByteArray() << QByteArray() << false;
}

void ProcessEntryTest::missingDisplayIsExplained()
{
    QFETCH(QByteArray, platform);
    QFETCH(QByteArray, x11);
    QFETCH(QByteArray, wayland);
    QFETCH(bool, refused);
    const QByteArray savedPlatform = qgetenv("QT_QPA_PLATFORM");
    const QByteArray savedDisplay = qgetenv("DISPLAY");
    const QByteArray savedWayland = qgetenv("WAYLAND_DISPLAY");
    // An empty value unsets the variable, so that rows and saved values can stand for "not set".
    auto set = [](const char* name, const QByteArray& value) {
        if (value.isEmpty())
            qunsetenv(name);
        else
            qputenv(name, value);
    };
    set("QT_QPA_PLATFORM", platform);
    set("DISPLAY", x11);
    set("WAYLAND_DISPLAY", wayland);
    // Read before the saved environment is restored, because the check looks at the variables as
    // they are then.
    const QString reason = ProcessEntry::missingDisplayReason();
    set("QT_QPA_PLATFORM", savedPlatform);
    set("DISPLAY", savedDisplay);
    set("WAYLAND_DISPLAY", savedWayland);

    // An empty reason means a display was found. A refusal must name DISPLAY and suggest xvfb-run.
    QCOMPARE(!reason.isEmpty(), refused);
    if (refused) {
        QVERIFY(reason.contains("DISPLAY"));
        QVERIFY(reason.contains("xvfb-run"));
    }
}

void ProcessEntryTest::linesLoggedWhileAppStartsTakeQtsDefaultWay()
{
    stderr_ = std::make_unique<StderrCapture>(dir_.filePath("stderr.txt"));
    app_ = std::make_unique<App>();
    app_->initialize();
    // The handler is installed only after initialize(). So the video-device line written during
    // start went through Qt's default way: no "[I] " prefix, and nothing in the in-app log.
    ProcessEntry::installMessageHandler(*app_);

    const QString written = stderr_->text();
    // The leading newline makes the match start at the beginning of a line.
    QVERIFY2(written.contains(QStringLiteral("\n[App] Video devices: ")), qPrintable(written));
    QVERIFY(!written.contains(QStringLiteral("[I] [App] Video devices: ")));
    QVERIFY(!app_->settingsController()->logText().contains(QStringLiteral("Video devices")));
}

void ProcessEntryTest::linesAfterStartCarryTheirPrefix_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("prefix");

    QTest::newRow("debug") << int(QtDebugMsg) << "[D] ";
    QTest::newRow("info") << int(QtInfoMsg) << "[I] ";
    QTest::newRow("warning") << int(QtWarningMsg) << "[W] ";
    QTest::newRow("critical") << int(QtCriticalMsg) << "[E] ";
}

void ProcessEntryTest::linesAfterStartCarryTheirPrefix()
{
    QFETCH(int, type);
    QFETCH(QString, prefix);
    QVERIFY(app_);
    // The message type's number tells the rows apart, and "äö" checks UTF-8 on both outputs. For
    // example, the info row (QtInfoMsg is 4) logs "marker 4 äö" and expects "[I] marker 4 äö".
    const QString text = QStringLiteral("marker %1 äö").arg(type);
    switch (type) {
    case QtDebugMsg: qDebug("%s", qUtf8Printable(text)); break;
    case QtInfoMsg: qInfo("%s", qUtf8Printable(text)); break;
    case QtWarningMsg: qWarning("%s", qUtf8Printable(text)); break;
    case QtCriticalMsg: qCritical("%s", qUtf8Printable(text)); break;
    }
    QVERIFY(stderr_->text().contains(QLatin1Char('\n') + prefix + text + QLatin1Char('\n')));
    // In the in-app log, lines are separated by newlines but carry none of their own, so the split
    // looks for the prefixed text as a whole line.
    QVERIFY(app_->settingsController()->logText().split(QLatin1Char('\n')).contains(prefix + text));
}

void ProcessEntryTest::mainFileWithoutRootObjectEndsAtOnce_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("content"); // empty: no file at all

    // Empty content means writeFile is skipped, so the file does not exist.
    QTest::newRow("missing") << "missing.qml" << QByteArray();
    QTest::newRow("syntax error") << "broken.qml" << QByteArray("import QtQuick\nWindow { visible: true \n");
    QTest::newRow("unknown type") << "unknown.qml" << QByteArray("import QtQuick\nNoSuchWindow { }\n");
}

void ProcessEntryTest::mainFileWithoutRootObjectEndsAtOnce()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, content);
    QVERIFY(app_);
    const QString path = dir_.filePath(file);
    if (!content.isEmpty())
        writeFile(path, content);

    // Runs if run() enters the event loop, and then ends it.
    auto loopRan = std::make_shared<bool>(false);
    // The queued functor runs only if some event loop processes events. It sets the flag and quits
    // that loop.
    QMetaObject::invokeMethod(
        qApp, [loopRan] { *loopRan = true; QCoreApplication::quit(); }, Qt::QueuedConnection);
    const int result = ProcessEntry::run(*app_, QUrl::fromLocalFile(path));
    const bool ranDuringRun = *loopRan;
    // Drains the functor now so that it cannot quit a later test's loop; loopRan stays valid
    // because the lambda holds a shared_ptr to it.
    QCoreApplication::processEvents(); // the sentinel, now outside any loop
    // run() must return -1 before entering the event loop; ranDuringRun being false confirms the
    // loop never started.
    QCOMPARE(result, -1);
    QVERIFY(!ranDuringRun);
    // Nothing shut down yet: that is App's destructor's work in main.
    QVERIFY(app_->sipController());
    // The engine said why, through the handler.
    QVERIFY(app_->settingsController()->logText().contains(QFileInfo(path).fileName()));
}

QTEST_MAIN(ProcessEntryTest)

#include "ProcessEntryTest.moc"
