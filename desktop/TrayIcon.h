#pragma once

#include <QObject>

#include <memory>

class QMenu;
class QQmlApplicationEngine;
class QSystemTrayIcon;

// The system-tray icon while the event loop runs: the application icon with
// the tool tip "Telvanta by Telvanta", a click or double click bringing the
// window back, and the menu "Show", separator, "Exit". Only made where the
// desktop has a system tray.
class TrayIcon : public QObject {
    Q_OBJECT

public:
    // The engine is not owned and must outlive the icon.
    explicit TrayIcon(QQmlApplicationEngine& engine, QObject* parent = nullptr);
    // The menu goes first, then the icon.
    ~TrayIcon() override;

    void show();

    QSystemTrayIcon* icon() const { return icon_.get(); }
    QMenu* menu() const { return menu_.get(); }

    // Shows, raises and activates the first Qt Quick window among the
    // engine's root objects; nothing without one.
    static void showMainWindow(QQmlApplicationEngine& engine);

private:
    std::unique_ptr<QSystemTrayIcon> icon_;
    std::unique_ptr<QMenu> menu_;
};
