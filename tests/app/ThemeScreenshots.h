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
#include <QTest>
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

// Whether a screen must come to rest before it is taken. A call's screens
// never do (the status pulses, a meter moves): they are taken as they are
// once the time is up.
enum class ScreenRest { Required, BestEffort };

// Saves the window as it shows now, in both themes, if pictures are wanted;
// the theme is put back afterwards. False when a picture could not be saved,
// or, where rest is required, when the window did not come to rest.
inline bool saveScreenshotsInBothThemes(AppHarness& harness, const QString& screen,
                                        ScreenRest rest = ScreenRest::Required)
{
    const QString dir = qEnvironmentVariable("TELVANTA_SCREENSHOT_DIR");
    if (dir.isEmpty())
        return true;
    if (!QDir().mkpath(dir))
        return false;
    const bool restRequired = rest == ScreenRest::Required;
    // A moving screen is taken after the time a theme's colour animations take.
    const int timeoutMs = restRequired ? 8000 : 2000;
    // No pointer left over a control: a hovered look is no part of the screen.
    QTest::mouseMove(harness.window(), QPoint(-10, -10));
    SettingsController* settings = harness.app().settingsController();
    const bool wasDark = settings->darkMode();
    bool saved = true;
    for (const bool dark : { false, true }) {
        settings->setDarkMode(dark);
        if (!waitForQuietWindow(harness.window(), 300, timeoutMs) && restRequired) {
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
    const bool rested = waitForQuietWindow(harness.window(), 300, timeoutMs);
    return saved && (rested || !restRequired);
}

} // namespace testsupport
