/*
 * Builds the tray icon and its two-entry menu, and wires them to the QML window and to quitting.
 * Show, a left click and a double click all go through showMainWindow, which asks the engine for
 * its root objects each time. Exit ends the event loop through the application object.
 */
#include "TrayIcon.h"

#include "ProcessEntry.h"

#include <QApplication>
#include <QIcon>
#include <QMenu>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QSystemTrayIcon>

TrayIcon::TrayIcon(QQmlApplicationEngine& engine, QObject* parent)
    : QObject(parent)
    , icon_(std::make_unique<QSystemTrayIcon>(QIcon(QString::fromLatin1(ProcessEntry::kAppIconPath))))
    , menu_(std::make_unique<QMenu>())
{
    icon_->setToolTip(QStringLiteral("Telvanta by Telvanta"));

    QAction* showAction = menu_->addAction(QStringLiteral("Show"));
    menu_->addSeparator();
    QAction* exitAction = menu_->addAction(QStringLiteral("Exit"));
    icon_->setContextMenu(menu_.get());

    // The lambdas keep only this pointer and look up the window each time they fire, so a window
    // created after the icon is still found.
    QQmlApplicationEngine* engineRef = &engine;
    connect(showAction, &QAction::triggered, this, [engineRef] { showMainWindow(*engineRef); }, Qt::DirectConnection);
    connect(
        icon_.get(), &QSystemTrayIcon::activated, this,
        [engineRef](QSystemTrayIcon::ActivationReason reason) {
            // A right click only opens the menu; a middle click does nothing.
            if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
                showMainWindow(*engineRef);
        },
        Qt::DirectConnection);
    // Uses qApp as the receiver, so the connection lasts as long as the application rather than as
    // long as this object.
    connect(exitAction, &QAction::triggered, qApp, &QCoreApplication::quit);
}

TrayIcon::~TrayIcon()
{
    menu_.reset();
    icon_.reset();
}

void TrayIcon::show()
{
    icon_->show();
}

void TrayIcon::showMainWindow(QQmlApplicationEngine& engine)
{
    const QList<QObject*> roots = engine.rootObjects();
    for (QObject* root : roots) {
        // A root that is not a Qt Quick window casts to null and is skipped; the loop stops at the
        // first one that matches.
        if (auto* window = qobject_cast<QQuickWindow*>(root)) {
            window->show();
            window->raise();
            window->requestActivate();
            return;
        }
    }
}
