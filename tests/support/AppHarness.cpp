/*
 * Runs the real application inside a test process. start clears the user settings and data, runs
 * an optional hook, then builds the App, the message handler, the engine and the main window
 * through ProcessEntry. stop tears these down and reinstalls the previous message handler. Lookups
 * search the visual tree under the window's root item first, then the window's QObject children.
 * The input helpers check visibility and settle layout before sending synthetic mouse and key
 * events at item centres, and waitFor polls a property while running the event loop. Lookups
 * return null until a launch has produced a window.
 */
#include "AppHarness.h"

#include "AppSettings.h"
#include "ProcessEntry.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QTest>
#include <QtQuickTest/quicktest.h>

#include <algorithm>

namespace testsupport {

namespace {

// A null object never matches.
bool isNamed(QObject* object, const QString& name)
{
    return object && object->objectName() == name;
}

// The visual tree first: items made by repeaters and the popups' items need
// not be QObject children of the window.
QObject* findInItems(QQuickItem* item, const QString& name)
{
    // The search is depth-first in pre-order, and the first match wins.
    if (!item)
        return nullptr;
    if (isNamed(item, name))
        return item;
    const QList<QQuickItem*> children = item->childItems();
    for (QQuickItem* child : children) {
        if (QObject* found = findInItems(child, name))
            return found;
    }
    return nullptr;
}

} // namespace

AppHarness::AppHarness()
{
    // Creates the shared folders object before any App is built.
    userFolders();
}

AppHarness::~AppHarness()
{
    stop();
}

const IsolatedUserFolders& AppHarness::userFolders()
{
    // This function-local static is created once per process and shared by every harness.
    static IsolatedUserFolders folders;
    return folders;
}

void AppHarness::clearUserData()
{
    AppSettings settings;
    // Syncing makes the cleared settings reach storage before a new App reads them.
    settings.clear();
    settings.sync();
    QDir(userFolders().dataHome()).removeRecursively();
}

bool AppHarness::start(const std::function<void()>& beforeStart, const QUrl& mainUrl)
{
    // stop first, so a second start replaces the running app rather than leaving two.
    stop();
    clearUserData();
    // The hook runs after the clearing and before launch, so anything it stores is present when
    // the app starts.
    if (beforeStart)
        beforeStart();
    return launch(mainUrl);
}

bool AppHarness::restart(const QUrl& mainUrl)
{
    // Unlike start, restart keeps the settings and user data, so a test can check what survives a
    // restart.
    stop();
    return launch(mainUrl);
}

bool AppHarness::launch(const QUrl& mainUrl)
{
    // The application set up as main sets it up: names, icon, quitting and
    // the renderer the pictures are drawn with.
    auto* application = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!application) {
        qWarning("AppHarness: the test's application is no QApplication");
        return false;
    }
    ProcessEntry::configureApplication(*application);

    app_ = std::make_unique<App>();
    app_->initialize();
    // The previous handler is kept so that stop can put it back.
    previousHandler_ = ProcessEntry::installMessageHandler(*app_);
    handlerInstalled_ = true;
    engine_ = std::make_unique<QQmlApplicationEngine>();
    window_ = ProcessEntry::loadMainWindow(*engine_, *app_, mainUrl);
    // On failure the App and engine stay alive until stop or the destructor.
    if (!window_)
        return false;
    // true only once the window is exposed.
    return QTest::qWaitForWindowExposed(window_.data());
}

void AppHarness::stop()
{
    // The App shuts down first, then the engine and the App are destroyed in that order.
    if (app_)
        app_->shutdown();
    engine_.reset();
    app_.reset();
    if (handlerInstalled_) {
        qInstallMessageHandler(previousHandler_);
        handlerInstalled_ = false;
    }
}

QObject* AppHarness::object(const QString& objectName) const
{
    if (!window_)
        return nullptr;
    // The window's root item holds the content and the popups' overlay.
    QQuickItem* root = window_->contentItem();
    // Climbs to the topmost item, which also holds the popup overlay.
    while (root && root->parentItem())
        root = root->parentItem();
    if (QObject* found = findInItems(root, objectName))
        return found;
    // The fallback finds named objects that are not in the item tree, searching recursively under
    // the window.
    return window_->findChild<QObject*>(objectName);
}

QQuickItem* AppHarness::item(const QString& objectName) const
{
    // A match that is not a QQuickItem gives null.
    return qobject_cast<QQuickItem*>(object(objectName));
}

QQuickItem* AppHarness::item(QQuickItem* within, const QString& objectName)
{
    return qobject_cast<QQuickItem*>(findInItems(within, objectName));
}

bool AppHarness::settleLayout()
{
    // Waits for pending polishes; with no window it gives false.
    return window_ && QQuickTest::qWaitForPolish(window_.data());
}

bool AppHarness::scrollIntoView(QQuickItem* item)
{
    if (!window_ || !item || !settleLayout())
        return false;
    // Innermost first, so an outer Flickable sees the inner one's new position.
    for (QQuickItem* ancestor = item->parentItem(); ancestor; ancestor = ancestor->parentItem()) {
        if (!ancestor->inherits("QQuickFlickable"))
            continue;
        // For example, with a height of 400, a contentHeight of 1000, a contentY of 100 and the
        // item's middle at 350 in the view, middle is 450 and wanted is 250 within [0, 600]. An
        // item's middle at -80 gives -180, which is clamped to 0.
        const qreal viewHeight = ancestor->height();
        const qreal contentHeight = ancestor->property("contentHeight").toReal();
        const qreal contentY = ancestor->property("contentY").toReal();
        const qreal middle = item->mapToItem(ancestor, QPointF(0, item->height() / 2)).y() + contentY;
        const qreal wanted = std::clamp(middle - viewHeight / 2, 0.0, std::max(0.0, contentHeight - viewHeight));
        ancestor->setProperty("contentY", wanted);
    }
    if (!settleLayout())
        return false;
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    // true only if the item's centre lies inside the window after scrolling.
    return QRectF(QPointF(0, 0), window_->size()).contains(centre);
}

bool AppHarness::click(QQuickItem* item)
{
    // A hidden item, an item in another window or an unsettled layout sends no click.
    if (!window_ || !item || !item->isVisible() || item->window() != window_ || !settleLayout())
        return false;
    const QPoint centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    // A centre outside the window sends no click and returns false.
    if (!QRect(QPoint(0, 0), window_->size()).contains(centre))
        return false;
    QTest::mouseClick(window_.data(), Qt::LeftButton, Qt::NoModifier, centre);
    return true;
}

bool AppHarness::click(const QString& objectName)
{
    return click(item(objectName));
}

bool AppHarness::longPress(QQuickItem* item, int milliseconds)
{
    if (!window_ || !item || !item->isVisible() || !settleLayout())
        return false;
    const QPoint centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    QTest::mousePress(window_.data(), Qt::LeftButton, Qt::NoModifier, centre);
    QTest::qWait(milliseconds); // the press itself lasts this long
    QTest::mouseRelease(window_.data(), Qt::LeftButton, Qt::NoModifier, centre);
    return true;
}

bool AppHarness::typeText(QQuickItem* item, const QString& text)
{
    if (!window_ || !item || !item->isVisible())
        return false;
    // The window is activated before focusing, and typing is refused if the item did not take
    // active focus.
    window_->requestActivate();
    item->forceActiveFocus();
    if (!item->hasActiveFocus())
        return false;
    for (const QChar character : text) {
        // toLatin1 gives 0 for characters outside Latin-1. Such characters are sent as Key_unknown
        // events that carry only their text.
        const char latin1 = character.toLatin1();
        if (latin1 != 0)
            QTest::keyClick(window_.data(), latin1);
        else
            QTest::sendKeyEvent(QTest::Click, window_.data(), Qt::Key_unknown, QString(character), Qt::NoModifier);
    }
    return true;
}

bool AppHarness::typeText(const QString& objectName, const QString& text)
{
    return typeText(item(objectName), text);
}

bool AppHarness::waitFor(QObject* object, const char* property, const QVariant& value, int timeoutMs)
{
    if (!object) {
        qWarning("AppHarness::waitFor: no object to read %s from", property);
        return false;
    }
    // The deadline starts here. Each loop then polls the property once and runs events for at most
    // 20 ms.
    const QDeadlineTimer deadline(timeoutMs);
    while (true) {
        const QVariant current = object->property(property);
        // Compared with QVariant equality; for example, waiting for true on a bool property ends
        // once it reads true.
        if (current == value)
            return true;
        if (deadline.hasExpired()) {
            qWarning("AppHarness::waitFor: %s of %s is %s, not %s", property, qPrintable(object->objectName()),
                     qPrintable(current.toString()), qPrintable(value.toString()));
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
}

bool AppHarness::waitFor(const QString& objectName, const char* property, const QVariant& value, int timeoutMs)
{
    return waitFor(object(objectName), property, value, timeoutMs);
}

QImage AppHarness::grab()
{
    // Without a window this returns a null QImage.
    return window_ ? window_->grabWindow() : QImage();
}

} // namespace testsupport
