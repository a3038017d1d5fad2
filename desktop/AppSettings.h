#pragma once

#include <QSettings>

// The application's saved settings: organisation and application "Telvanta",
// the platform's native format. Open them only through this class, so every
// part of the program reads and writes the same store.
class AppSettings : public QSettings {
public:
    AppSettings()
        : QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Telvanta"),
                    QStringLiteral("Telvanta"))
    {
    }
};
