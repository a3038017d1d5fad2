/*
 * Fakes the settings controller. Its properties are writable, and getSetting/setSetting use a
 * key/value map that is separate from them. clearLog empties the log and announces it, while save
 * and load only record. fakeReset restores the properties from the remembered defaults and empties
 * the map through resetOwnState.
 */
#pragma once

#include "FakeObject.h"

// Stands for SettingsController. getSetting/setSetting keep the values in
// memory exactly as given (so a test can store the texts "true"/"false" that
// the settings file hands back on Linux); save() and load() only record.
class FakeSettingsController : public FakeObject {
    Q_OBJECT
    Q_PROPERTY(bool darkMode MEMBER darkMode_ NOTIFY darkModeChanged)
    Q_PROPERTY(QString stunServer MEMBER stunServer_ NOTIFY settingsChanged)
    Q_PROPERTY(QString turnServer MEMBER turnServer_ NOTIFY settingsChanged)
    Q_PROPERTY(bool consoleLogEnabled MEMBER consoleLogEnabled_ NOTIFY consoleLogEnabledChanged)
    Q_PROPERTY(QString logText MEMBER logText_ NOTIFY logTextChanged)
    Q_PROPERTY(QString activeTransport MEMBER activeTransport_ NOTIFY settingsChanged)
    Q_PROPERTY(bool isProvisioned MEMBER isProvisioned_ NOTIFY settingsChanged)
    Q_PROPERTY(bool allowManualEdit MEMBER allowManualEdit_ NOTIFY settingsChanged)
    Q_PROPERTY(QString activeSrtpPolicy MEMBER activeSrtpPolicy_ NOTIFY settingsChanged)
    Q_PROPERTY(bool chatEnabled MEMBER chatEnabled_ NOTIFY settingsChanged)

public:
    using FakeObject::FakeObject;

    // logTextChanged is emitted even if the log was already empty.
    Q_INVOKABLE void clearLog()
    {
        record(QStringLiteral("clearLog"));
        logText_.clear();
        emit logTextChanged();
    }
    Q_INVOKABLE void save() { record(QStringLiteral("save")); }
    Q_INVOKABLE void load() { record(QStringLiteral("load")); }
    // Returns the stored value unchanged, or defaultValue if the key was never set. Nothing is
    // converted, so the text "false" stays a string.
    Q_INVOKABLE QVariant getSetting(const QString& key, const QVariant& defaultValue) const
    {
        return settings_.value(key, defaultValue);
    }
    // Without a default, an unknown key gives an invalid QVariant, which is undefined in QML.
    Q_INVOKABLE QVariant getSetting(const QString& key) const { return settings_.value(key); }
    // Records the call and stores the value, with no signal. A later value for the same key
    // replaces the earlier one.
    Q_INVOKABLE void setSetting(const QString& key, const QVariant& value)
    {
        record(QStringLiteral("setSetting"), { key, value });
        settings_.insert(key, value);
    }

signals:
    void darkModeChanged();
    // Seven properties share this signal, so a fakeSet that writes several of them emits it once.
    void settingsChanged();
    void consoleLogEnabledChanged();
    void logTextChanged();

protected:
    // settings_ is not a property, so the remembered defaults cannot restore it; it is emptied
    // here instead.
    void resetOwnState() override { settings_.clear(); }

private:
    bool darkMode_ = false;
    QString stunServer_;
    QString turnServer_;
    bool consoleLogEnabled_ = false;
    QString logText_;
    // These start values are what rememberDefaults captures and what fakeReset writes back.
    QString activeTransport_ = QStringLiteral("UDP");
    bool isProvisioned_ = false;
    bool allowManualEdit_ = true;
    QString activeSrtpPolicy_ = QStringLiteral("disabled");
    bool chatEnabled_ = true;
    QVariantMap settings_;
};
