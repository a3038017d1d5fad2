// The tray on a private X server with a tray host (trayer): the real App and
// window through the process entry's run(), with real clicks on the docked
// icon and its menu (xdotool), and a look at the tray from outside (Xlib).

#include "App.h"
#include "ProcessEntry.h"
#include "QmlModule.h"
#include "QtTestSupport.h"
#include "SipController.h"
#include "TrayIcon.h"
#include "X11Probe.h"
#include "XvfbSession.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using testsupport::X11Probe;
using testsupport::XvfbSession;

namespace {

QQuickWindow* mainWindow()
{
    const QWindowList windows = QGuiApplication::topLevelWindows();
    for (QWindow* window : windows) {
        if (auto* quick = qobject_cast<QQuickWindow*>(window); quick && quick->title() == QStringLiteral("Telvanta"))
            return quick;
    }
    return nullptr;
}

// A real pointer click at a place on the screen: `button` 1 left, 2 middle,
// 3 right; `repeat` 2 for a double click.
bool clickAt(const QPoint& place, int button, int repeat = 1)
{
    return QProcess::execute(QStringLiteral("xdotool"),
                             { "mousemove", QString::number(place.x()), QString::number(place.y()), "click",
                               "--repeat", QString::number(repeat), "--delay", "60", QString::number(button) })
        == 0;
}

QMenu* openMenu()
{
    return qobject_cast<QMenu*>(QApplication::activePopupWidget());
}

QAction* menuEntry(QMenu* menu, const QString& text)
{
    const QList<QAction*> actions = menu->actions();
    for (QAction* action : actions) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

} // namespace

class TrayTest : public QObject {
    Q_OBJECT

public:
    explicit TrayTest(const std::string& display)
        : display_(display)
    {
    }

private slots:
    void initTestCase();
    void cleanupTestCase();

    void mainFileWithoutRootObjectShowsNoTray();
    void activationReasons_data();
    void activationReasons();
    void trayBringsTheWindowBackAndExits();

private:
    void clickThroughTheTray(App& app);
    bool chooseFromTrayMenu(const QPoint& icon, const QString& entry);

    std::string display_;
    std::unique_ptr<testsupport::IsolatedUserFolders> folders_;
    QTemporaryDir dir_;
};

void TrayTest::initTestCase()
{
    folders_ = std::make_unique<testsupport::IsolatedUserFolders>();
    auto* application = qobject_cast<QApplication*>(QCoreApplication::instance());
    ProcessEntry::configureApplication(*application);
    QVERIFY(QSystemTrayIcon::isSystemTrayAvailable());
}

void TrayTest::cleanupTestCase()
{
    folders_.reset();
}

void TrayTest::mainFileWithoutRootObjectShowsNoTray()
{
    const QString broken = dir_.filePath("broken.qml");
    {
        QFile file(broken);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("import QtQuick\nWindow { visible: true \n");
    }
    X11Probe probe(display_);
    QVERIFY(probe.watchTray());
    App app;
    app.initialize();
    QCOMPARE(ProcessEntry::run(app, QUrl::fromLocalFile(broken)), -1);
    QVERIFY(!probe.trayChangedSinceWatch());
    QVERIFY(probe.trayIcons().empty());
}

void TrayTest::activationReasons_data()
{
    QTest::addColumn<int>("reason");
    QTest::addColumn<bool>("shows");

    QTest::newRow("click") << int(QSystemTrayIcon::Trigger) << true;
    QTest::newRow("double click") << int(QSystemTrayIcon::DoubleClick) << true;
    QTest::newRow("context menu") << int(QSystemTrayIcon::Context) << false;
    QTest::newRow("middle click") << int(QSystemTrayIcon::MiddleClick) << false;
    QTest::newRow("none given") << int(QSystemTrayIcon::Unknown) << false;
}

void TrayTest::activationReasons()
{
    QFETCH(int, reason);
    QFETCH(bool, shows);
    QQmlApplicationEngine engine;
    engine.loadData("import QtQuick\nWindow { title: \"Telvanta\"; width: 100; height: 100 }");
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().value(0));
    QVERIFY(window);
    QVERIFY(!window->isVisible());
    TrayIcon tray(engine);
    emit tray.icon()->activated(static_cast<QSystemTrayIcon::ActivationReason>(reason));
    QCOMPARE(window->isVisible(), shows);
}

bool TrayTest::chooseFromTrayMenu(const QPoint& icon, const QString& entry)
{
    if (!clickAt(icon, 3))
        return false;
    if (!QTest::qWaitFor([] { return openMenu() && openMenu()->isVisible(); }, 5000))
        return false;
    QMenu* menu = openMenu();
    QAction* action = menuEntry(menu, entry);
    if (!action)
        return false;
    return clickAt(menu->mapToGlobal(menu->actionGeometry(action).center()), 1);
}

void TrayTest::clickThroughTheTray(App& app)
{
    QQuickWindow* window = nullptr;
    QTRY_VERIFY((window = mainWindow()) && window->isExposed());
    // With a tray, a close only hides the window.
    QCOMPARE(window->property("hideOnClose").toBool(), true);

    X11Probe probe(display_);
    QTRY_VERIFY(!probe.trayIcons().empty());
    const X11Probe::Rect docked = probe.trayIcons().front();
    const QPoint icon(docked.centreX(), docked.centreY());

    // Closed as a window manager closes it: hidden, the program goes on.
    QVERIFY(probe.requestClose(window->winId()));
    QTRY_VERIFY(!window->isVisible());
    QVERIFY(app.sipController());

    // A click brings it back.
    QVERIFY(clickAt(icon, 1));
    QTRY_VERIFY(window->isVisible() && window->isExposed());

    // So does a double click.
    window->hide();
    QVERIFY(clickAt(icon, 1, 2));
    QTRY_VERIFY(window->isVisible());

    // A middle click does nothing; a right click only opens the menu (which
    // also shows that the middle click has been handled by then).
    window->hide();
    QVERIFY(clickAt(icon, 2));
    QVERIFY(clickAt(icon, 3));
    QTRY_VERIFY(openMenu() && openMenu()->isVisible());
    QVERIFY(!window->isVisible());
    const QStringList entries = [] {
        QStringList texts;
        for (QAction* action : openMenu()->actions())
            texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
        return texts;
    }();
    QCOMPARE(entries, QStringList({ "Show", "-", "Exit" }));
    QVERIFY(clickAt(openMenu()->mapToGlobal(openMenu()->actionGeometry(menuEntry(openMenu(), "Show")).center()), 1));
    QTRY_VERIFY(window->isVisible());
    QTRY_VERIFY(!openMenu());

    // "Show" on a visible window that another window covers raises and activates it.
    QWindow other;
    other.setGeometry(window->geometry());
    other.show();
    other.requestActivate();
    QTRY_VERIFY(other.isActive());
    QVERIFY(chooseFromTrayMenu(icon, QStringLiteral("Show")));
    QTRY_VERIFY(window->isActive());
    other.hide();

    // "Exit" ends the loop.
    QVERIFY(chooseFromTrayMenu(icon, QStringLiteral("Exit")));
}

void TrayTest::trayBringsTheWindowBackAndExits()
{
    App app;
    app.initialize();
    bool sequenceDone = false;
    QTimer::singleShot(0, this, [&] {
        clickThroughTheTray(app);
        sequenceDone = true;
        if (QTest::currentTestFailed())
            QCoreApplication::quit();
    });
    const int result = ProcessEntry::run(app, QUrl(QString::fromLatin1(QmlModule::mainUrl)));
    QVERIFY(sequenceDone);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(result, 0);
    // run() shut App down after the loop, and the icon has left the tray.
    QVERIFY(!app.sipController());
    X11Probe probe(display_);
    QTRY_VERIFY(probe.trayIcons().empty());
}

int main(int argc, char** argv)
{
    XvfbSession session(XvfbSession::Tray::Trayer);
    if (!session.ready()) {
        std::fprintf(stderr, "No X server with a tray host:\n%s\n", session.output().c_str());
        return 1;
    }
    qputenv("DISPLAY", QByteArray::fromStdString(session.display()));
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication application(argc, argv);
    TrayTest test(session.display());
    return QTest::qExec(&test, argc, argv);
}

#include "TrayTest.moc"
