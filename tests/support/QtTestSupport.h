#pragma once

// Helpers for the Qt-side tests (header-only, so the engine tests need no Qt).

#include "MainThreadDispatcher.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QMetaObject>
#include <QMutex>
#include <QMutexLocker>
#include <QStringList>
#include <QTemporaryDir>
#include <QtGlobal>

#include <memory>

namespace testsupport {

// What the application installs at start-up: every engine task is queued to
// the GUI thread's event loop.
inline void installQueuedMainThreadPoster()
{
    orbivoice::MainThreadDispatcher::instance().setPoster([](orbivoice::MainThreadDispatcher::Task task) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [task = std::move(task)] { task(); }, Qt::QueuedConnection);
    });
}

// Runs the event loop until a sentinel posted behind every task queued so far
// has run, `rounds` times over, so tasks that queue further tasks (an engine
// event handled on a later turn, a zero-delay timer) are behind us too. Needs
// the queued poster. False when a sentinel did not come round in time.
inline bool drainQueuedTasks(int rounds = 3, int timeoutMs = 5000)
{
    for (int round = 0; round < rounds; ++round) {
        auto reached = std::make_shared<bool>(false);
        orbivoice::MainThreadDispatcher::instance().post([reached] { *reached = true; });
        const QDeadlineTimer deadline(timeoutMs);
        while (!*reached && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (!*reached)
            return false;
    }
    return true;
}

// Points the user's config and data folders (QSettings, the password key) at
// a fresh temporary folder. Create it before the first QSettings of the process.
class IsolatedUserFolders {
public:
    IsolatedUserFolders()
    {
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(configHome()));
        qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome()));
    }
    QString configHome() const { return root_.path() + QStringLiteral("/config"); }
    QString dataHome() const { return root_.path() + QStringLiteral("/data"); }
    // The native settings file of organisation and application "Telvanta".
    QString settingsFile() const { return configHome() + QStringLiteral("/Telvanta/Telvanta.conf"); }

private:
    QTemporaryDir root_;
};

// Collects the Qt log lines ("[W] text" form, as the application's handler
// writes them) from any thread while it exists, and still passes them on.
class QtMessageCapture {
public:
    QtMessageCapture()
    {
        current() = this;
        previous_ = qInstallMessageHandler(&QtMessageCapture::handle);
    }
    ~QtMessageCapture()
    {
        qInstallMessageHandler(previous_);
        current() = nullptr;
    }

    QStringList lines() const
    {
        QMutexLocker lock(&mutex_);
        return lines_;
    }
    bool contains(const QString& text) const
    {
        const QStringList all = lines();
        for (const QString& line : all)
            if (line.contains(text))
                return true;
        return false;
    }
    void clear()
    {
        QMutexLocker lock(&mutex_);
        lines_.clear();
    }

private:
    static QtMessageCapture*& current()
    {
        static QtMessageCapture* capture = nullptr;
        return capture;
    }
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        static const char* const prefixes[] = { "[D] ", "[W] ", "[E] ", "[F] ", "[I] " };
        QtMessageCapture* capture = current();
        if (!capture)
            return;
        {
            QMutexLocker lock(&capture->mutex_);
            capture->lines_.append(QLatin1String(type <= QtInfoMsg ? prefixes[type] : "") + message);
        }
        if (capture->previous_)
            capture->previous_(type, context, message);
    }

    QtMessageHandler previous_ = nullptr;
    mutable QMutex mutex_;
    QStringList lines_;
};

} // namespace testsupport
