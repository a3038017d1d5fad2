#pragma once

#include <QMutex>
#include <QObject>
#include <QStringList>

#include <atomic>

// The in-app log: the last lines that went through the process's message
// handler, oldest first. Appends come from any thread.
class InAppLog : public QObject {
    Q_OBJECT

public:
    static constexpr int kMaxLines = 500;

    explicit InAppLog(QObject* parent = nullptr);

    // Any thread. Must not log through Qt: the message handler calls it.
    // Emits linesAppended on the appending thread while announcing is on.
    void append(const QString& line);
    // The kept lines joined with "\n".
    QString text() const;
    void clear();

    // Whether appends announce themselves (off: the lines are kept silently).
    bool isAnnouncing() const { return announcing_.load(); }
    void setAnnouncing(bool on) { announcing_.store(on); }

signals:
    void linesAppended();

private:
    // Read by append on the logging threads.
    std::atomic<bool> announcing_ { false };
    // Innermost lock of the program: held only around the list itself, never
    // while a signal is emitted.
    mutable QMutex mutex_;
    QStringList lines_;
};
