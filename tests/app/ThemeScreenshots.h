#pragma once

// Screenshots of the real window for the README: when TELVANTA_SCREENSHOT_DIR
// is set (scripts/screenshots.sh sets it), a test that shows a screen saves it
// as <dir>/<screen>-light.png and <dir>/<screen>-dark.png. The theme is
// switched on SettingsController for the pictures only and never saved.

#include "AppHarness.h"
#include "SettingsController.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QImage>
#include <QQuickItem>
#include <QSignalSpy>
#include <QString>
#include <QtGlobal>

namespace testsupport {

// Waits until the window has asked for no new frame for `quietMs`: the
// colour animations that follow a theme switch have ended. A blinking text
// cursor would never let it rest, so a text field loses the focus first.
inline bool waitForQuietWindow(QQuickWindow* window, int quietMs = 300, int timeoutMs = 8000)
{
    if (QQuickItem* focused = window->activeFocusItem()) {
        if (focused->inherits("QQuickTextInput") || focused->inherits("QQuickTextEdit"))
            focused->setFocus(false);
    }
    QSignalSpy frames(window, &QQuickWindow::frameSwapped);
    const QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        if (!frames.wait(quietMs))
            return true;
        frames.clear();
    }
    return false;
}

// Saves the window as it shows now, in both themes, if pictures are wanted;
// the theme is put back afterwards. False when a picture could not be saved.
inline bool saveScreenshotsInBothThemes(AppHarness& harness, const QString& screen)
{
    const QString dir = qEnvironmentVariable("TELVANTA_SCREENSHOT_DIR");
    if (dir.isEmpty())
        return true;
    if (!QDir().mkpath(dir))
        return false;
    SettingsController* settings = harness.app().settingsController();
    const bool wasDark = settings->darkMode();
    bool saved = true;
    for (const bool dark : { false, true }) {
        settings->setDarkMode(dark);
        if (!waitForQuietWindow(harness.window())) {
            qWarning("screenshot %s: the window did not come to rest", qPrintable(screen));
            saved = false;
            continue;
        }
        const QString path = QStringLiteral("%1/%2-%3.png").arg(dir, screen, dark ? "dark" : "light");
        if (!harness.grab().save(path)) {
            qWarning("screenshot %s: could not write %s", qPrintable(screen), qPrintable(path));
            saved = false;
        }
    }
    settings->setDarkMode(wasDark);
    return saved && waitForQuietWindow(harness.window());
}

} // namespace testsupport
