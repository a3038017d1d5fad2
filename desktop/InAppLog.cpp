/*
 * Keeps a bounded, mutex-guarded list of log lines. append trims the oldest lines beyond kMaxLines
 * and emits only after the lock is released, so a slot may call text() without deadlocking.
 */
#include "InAppLog.h"

#include <QMutexLocker>

InAppLog::InAppLog(QObject* parent)
    : QObject(parent)
{
}

void InAppLog::append(const QString& line)
{
    {
        QMutexLocker lock(&mutex_);
        lines_.append(line);
        while (lines_.size() > kMaxLines)
            lines_.removeFirst();
    }
    if (announcing_.load())
        emit linesAppended();
}

QString InAppLog::text() const
{
    QMutexLocker lock(&mutex_);
    return lines_.join(QLatin1Char('\n'));
}

void InAppLog::clear()
{
    QMutexLocker lock(&mutex_);
    lines_.clear();
}
