#pragma once

#include <QString>
#include <QtGlobal>
#include <QUrl>

class App;
class QApplication;
class QQmlApplicationEngine;
class QQuickWindow;

// What main does between the crash handler and the end of the process, in
// pieces that tests run on their own:
//
//   CrashHandler::install();
//   QApplication application(argc, argv);
//   ProcessEntry::configureApplication(application);
//   App app;
//   app.initialize();
//   ProcessEntry::installMessageHandler(app);
//   return ProcessEntry::run(app, QUrl(QmlModule::mainUrl));
//
// `app` is declared after the application object, so it goes first.
namespace ProcessEntry {

inline constexpr const char* kAppIconPath = ":/qt/qml/OrbiVoiceQml/resources/icons/app.png";

// Why the window cannot open here (no display to show it on), or empty. Qt
// would abort with its own message instead.
QString missingDisplayReason();

// Names and version (they place the saved settings and the store), the window
// icon, no quitting when the last window closes (only a quit ends the loop),
// and Qt Quick's software renderer. Before the first window.
void configureApplication(QApplication& application);

// Routes the Qt log to standard error and the settings controller's in-app
// log. After App::initialize: lines logged during it took Qt's default way.
// Returns the handler it replaced.
QtMessageHandler installMessageHandler(App& app);

// Registers App's controllers and models and the QML types under
// "OrbiVoiceQml" 1.0. Before the first document that imports the module. The
// singletons are the controllers of the App given last: a later App (a test
// starting over in the same process) replaces them for engines made afterwards.
void registerQmlTypes(App& app);

// Registers the types, prepares `engine` for the module and loads `mainUrl`.
// The window, or null when the file made no root window.
QQuickWindow* loadMainWindow(QQmlApplicationEngine& engine, App& app, const QUrl& mainUrl);

// The QML engine, the window, the tray icon (where the desktop has a tray),
// the event loop and, after it, App::shutdown; then the tray and the QML
// engine go. Returns the loop's result, or -1 at once when `mainUrl` made no
// root object (no tray, no loop; App's destructor then shuts down).
int run(App& app, const QUrl& mainUrl);

} // namespace ProcessEntry
