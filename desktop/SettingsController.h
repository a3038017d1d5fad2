#pragma once

#include "AppSettings.h"
#include "InAppLog.h"

#include <QObject>
#include <QVariant>

// User-interface and network settings for QML, generic access to the saved
// settings, read-only facts of the saved account, and the in-app log that it
// owns and shows.
class SettingsController : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool darkMode READ darkMode WRITE setDarkMode NOTIFY darkModeChanged)
    Q_PROPERTY(QString stunServer READ stunServer WRITE setStunServer NOTIFY settingsChanged)
    Q_PROPERTY(QString turnServer READ turnServer WRITE setTurnServer NOTIFY settingsChanged)
    Q_PROPERTY(bool consoleLogEnabled READ consoleLogEnabled WRITE setConsoleLogEnabled NOTIFY consoleLogEnabledChanged)
    Q_PROPERTY(QString logText READ logText NOTIFY logTextChanged)
    Q_PROPERTY(QString activeTransport READ activeTransport NOTIFY settingsChanged)
    Q_PROPERTY(bool isProvisioned READ isProvisioned NOTIFY settingsChanged)
    Q_PROPERTY(bool allowManualEdit READ allowManualEdit NOTIFY settingsChanged)
    Q_PROPERTY(QString activeSrtpPolicy READ activeSrtpPolicy NOTIFY settingsChanged)
    Q_PROPERTY(bool chatEnabled READ chatEnabled NOTIFY settingsChanged)

public:
    explicit SettingsController(QObject* parent = nullptr);
    ~SettingsController() override;

    bool darkMode() const { return darkMode_; }
    void setDarkMode(bool enabled);
    QString stunServer() const { return stunServer_; }
    void setStunServer(const QString& server);
    QString turnServer() const { return turnServer_; }
    void setTurnServer(const QString& server);
    bool consoleLogEnabled() const { return log_.isAnnouncing(); }
    void setConsoleLogEnabled(bool enabled);
    QString logText() const;

    QString activeTransport() const;
    bool isProvisioned() const;
    bool allowManualEdit() const;
    QString activeSrtpPolicy() const;
    bool chatEnabled() const;

    Q_INVOKABLE void clearLog();
    Q_INVOKABLE void save();
    Q_INVOKABLE void load();
    Q_INVOKABLE QVariant getSetting(const QString& key, const QVariant& defaultValue) const;
    Q_INVOKABLE QVariant getSetting(const QString& key) const;
    Q_INVOKABLE void setSetting(const QString& key, const QVariant& value);

    // Any thread. Must not log through Qt: the message handler calls it.
    void appendLog(const QString& line) { log_.append(line); }
    // Where the message handler's route (InAppLogSink) leads.
    InAppLog* inAppLog() { return &log_; }

signals:
    void darkModeChanged();
    void settingsChanged();
    void consoleLogEnabledChanged();
    void logTextChanged();

private:
    AppSettings settings_;
    bool darkMode_ = false;
    QString stunServer_;
    QString turnServer_;
    // Announces its appends while the console log is on.
    InAppLog log_;
};
