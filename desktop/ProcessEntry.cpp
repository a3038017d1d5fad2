#include "ProcessEntry.h"

#include "App.h"
#include "AudioController.h"
#include "AudioDeviceModel.h"
#include "CallController.h"
#include "CallHistoryModel.h"
#include "ContactController.h"
#include "ContactListModel.h"
#include "InAppLogSink.h"
#include "ItemGeometryReport.h"
#include "LogMessageHandler.h"
#include "MessageController.h"
#include "ProvisionController.h"
#include "QmlModule.h"
#include "SettingsController.h"
#include "SipController.h"
#include "TrayIcon.h"
#include "VideoItem.h"

#include <QApplication>
#include <QIcon>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QSystemTrayIcon>

#include <memory>

namespace ProcessEntry {

namespace {

const char* const kUri = "OrbiVoiceQml";

// The App whose controllers the QML singletons are.
QPointer<App> registeredApp;

// A singleton that QML takes from the registered App each time an engine
// first uses it; App keeps owning it.
template <typename T, T* (App::*accessor)() const>
void registerSingleton(const char* name)
{
    qmlRegisterSingletonType<T>(kUri, 1, 0, name, [](QQmlEngine*, QJSEngine*) -> QObject* {
        App* app = registeredApp.data();
        T* object = app ? (app->*accessor)() : nullptr;
        if (object)
            QQmlEngine::setObjectOwnership(object, QQmlEngine::CppOwnership);
        return object;
    });
}

} // namespace

QString missingDisplayReason()
{
    // A platform chosen by hand (offscreen, wayland, ...) is the user's call.
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        return QString();
    if (!qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return QString();
    return QStringLiteral("Telvanta needs a graphical display, and neither DISPLAY (X11) nor WAYLAND_DISPLAY "
                          "is set. Start it from a desktop session, or under a virtual X server "
                          "(xvfb-run -a).");
}

void configureApplication(QApplication& application)
{
    QCoreApplication::setApplicationName(QStringLiteral("Telvanta"));
    QCoreApplication::setOrganizationName(QStringLiteral("Telvanta"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TELVANTA_VERSION));
    QApplication::setWindowIcon(QIcon(QString::fromLatin1(kAppIconPath)));
    application.setQuitOnLastWindowClosed(false);
    // Qt Quick's software renderer repaints only the parts of the window that
    // changed (a level meter's bar, the call's duration); the OpenGL one
    // draws and presents the whole window for each frame, which on a machine
    // without a GPU (llvmpipe) was most of the program's CPU during a call.
    // A renderer chosen with QT_QUICK_BACKEND still wins.
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"))
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
}

QtMessageHandler installMessageHandler(App& app)
{
    if (SettingsController* settings = app.settingsController())
        InAppLogSink::attach(settings->inAppLog());
    return qInstallMessageHandler(&LogMessageHandler::handle);
}

void registerQmlTypes(App& app)
{
    registeredApp = &app;
    static bool registered = false;
    if (registered)
        return;
    registered = true;

    registerSingleton<SipController, &App::sipController>("SipController");
    registerSingleton<CallController, &App::callController>("CallController");
    registerSingleton<AudioController, &App::audioController>("AudioController");
    registerSingleton<ContactController, &App::contactController>("ContactController");
    registerSingleton<SettingsController, &App::settingsController>("SettingsController");
    registerSingleton<MessageController, &App::messageController>("MessageController");
    registerSingleton<ProvisionController, &App::provisionController>("ProvisionController");
    registerSingleton<CallHistoryModel, &App::callHistoryModel>("CallHistoryModel");
    qmlRegisterType<ContactListModel>(kUri, 1, 0, "ContactListModel");
    qmlRegisterType<AudioDeviceModel>(kUri, 1, 0, "AudioDeviceModel");
    qmlRegisterType<VideoItem>(kUri, 1, 0, "VideoItem");
}

QQuickWindow* loadMainWindow(QQmlApplicationEngine& engine, App& app, const QUrl& mainUrl)
{
    registerQmlTypes(app);
    QmlModule::prepareQmlEngine(engine);
    engine.load(mainUrl);
    const QList<QObject*> roots = engine.rootObjects();
    for (QObject* root : roots) {
        if (auto* window = qobject_cast<QQuickWindow*>(root))
            return window;
    }
    return nullptr;
}

int run(App& app, const QUrl& mainUrl)
{
    auto engine = std::make_unique<QQmlApplicationEngine>();
    QQuickWindow* window = loadMainWindow(*engine, app, mainUrl);
    if (engine->rootObjects().isEmpty())
        return -1; // the engine has logged why
    ItemGeometryReport::startIfAsked(window);

    std::unique_ptr<TrayIcon> tray;
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        tray = std::make_unique<TrayIcon>(*engine);
        // A close then only hides the window: the tray brings it back. Without
        // a tray a hidden window could never be reached, so a close quits.
        if (window)
            window->setProperty("hideOnClose", true);
        tray->show();
    }

    const int result = QApplication::exec();
    app.shutdown();
    tray.reset();
    engine.reset();
    return result;
}

} // namespace ProcessEntry
