#pragma once

// End-to-end tests of the real program in the test's own process: the real
// App (engine, store, controllers) and the real QML engine with main.qml on
// the offscreen platform, the settings and the store in a temporary folder.
// Helpers find items by objectName, click and type into them, wait for a
// property, and grab the window into an image.
//
//   void MyScreenTest::init()    { harness_ = std::make_unique<AppHarness>(); QVERIFY(harness_->start()); }
//   void MyScreenTest::cleanup() { harness_.reset(); }
//   void MyScreenTest::dials()
//   {
//       QVERIFY(harness_->click("key5"));
//       QVERIFY(harness_->waitFor(harness_->item("numberField"), "text", "5"));
//   }
//
// Every harness of a process shares one temporary user folder (Qt keeps the
// settings location it saw first), emptied at each start() and kept by
// restart(). One harness at a time; each start runs the engine anew.

#include "App.h"
#include "QmlModule.h"
#include "QtTestSupport.h"

#include <QImage>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QString>
#include <QUrl>
#include <QVariant>

#include <functional>
#include <memory>

namespace testsupport {

class AppHarness {
public:
    AppHarness();
    // Shuts down as the program does: App first, then the QML engine, then App.
    ~AppHarness();

    AppHarness(const AppHarness&) = delete;
    AppHarness& operator=(const AppHarness&) = delete;

    // The user folder that every harness of this process uses; made by the
    // first harness. A test that saves settings before start() writes them
    // through AppSettings as usual, after clearUserData().
    static const IsolatedUserFolders& userFolders();
    // Empties the settings and the data folder (the store, the password key).
    static void clearUserData();

    // Starts App and loads the window from `mainUrl`, as main does (the
    // message handler with the in-app log included, no tray), and waits until
    // the window is exposed. `beforeStart` runs after the user data has been
    // cleared and before App starts: the place to save settings.
    bool start(const std::function<void()>& beforeStart = {}, const QUrl& mainUrl = QUrl(QmlModule::mainUrl));
    // The program's next start: stops, then starts again on the settings and
    // the store that the last run left.
    bool restart(const QUrl& mainUrl = QUrl(QmlModule::mainUrl));
    void stop();

    App& app() { return *app_; }
    QQmlApplicationEngine* engine() const { return engine_.get(); }
    QQuickWindow* window() const { return window_; }

    // The first object with this objectName in the window: its items (also
    // inside repeaters and popups) and its other QML objects. Null if none.
    QObject* object(const QString& objectName) const;
    QQuickItem* item(const QString& objectName) const;
    // The first item with this objectName among the visual descendants of
    // `within`: for names that several screens use (the audio page and the
    // wizard share their controls).
    static QQuickItem* item(QQuickItem* within, const QString& objectName);

    // Scrolls every Flickable that holds the item until the item's middle is
    // in its view, as the user would before a click. False when the item is
    // missing or its middle stays out of view.
    bool scrollIntoView(QQuickItem* item);

    // A left click in the middle of the item (press and release), as a user
    // does. False when the item is missing, hidden or outside the window.
    bool click(QQuickItem* item);
    bool click(const QString& objectName);
    // Presses the item for `milliseconds`, then releases it.
    bool longPress(QQuickItem* item, int milliseconds);

    // Gives the item the keyboard focus and types the text, key by key.
    bool typeText(QQuickItem* item, const QString& text);
    bool typeText(const QString& objectName, const QString& text);

    // Runs the event loop until the property equals `value` or the time is up.
    // On failure it says what the property held.
    bool waitFor(QObject* object, const char* property, const QVariant& value, int timeoutMs = 5000);
    bool waitFor(const QString& objectName, const char* property, const QVariant& value, int timeoutMs = 5000);

    // The window as it is painted now.
    QImage grab();

private:
    bool launch(const QUrl& mainUrl);
    // Lets the layouts place their items (they do so before the next frame),
    // so positions read for a click are the ones the user would see.
    bool settleLayout();

    std::unique_ptr<App> app_;
    std::unique_ptr<QQmlApplicationEngine> engine_;
    QPointer<QQuickWindow> window_;
    QtMessageHandler previousHandler_ = nullptr;
    bool handlerInstalled_ = false;
};

} // namespace testsupport
