/*
 * Starts the program. The crash handler is installed first. A missing display then ends the
 * process with exit code 1 before any Qt object exists. Otherwise the App is set up, and the QML
 * event loop runs and its result is returned.
 */
#include "App.h"
#include "CrashHandler.h"
#include "ProcessEntry.h"
#include "QmlModule.h"

#include <QApplication>
#include <QUrl>

#include <cstdio>

int main(int argc, char** argv)
{
    CrashHandler::install();

    const QString noDisplay = ProcessEntry::missingDisplayReason();
    if (!noDisplay.isEmpty()) {
        std::fprintf(stderr, "%s\n", noDisplay.toLocal8Bit().constData());
        return 1;
    }

    QApplication application(argc, argv);
    ProcessEntry::configureApplication(application);
    App app;
    app.initialize();
    ProcessEntry::installMessageHandler(app);
    return ProcessEntry::run(app, QUrl(QString::fromLatin1(QmlModule::mainUrl)));
}
