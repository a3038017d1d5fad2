#pragma once

class InAppLog;
class QString;

// The process-wide route from the Qt message handler to the in-app log.
// The handler runs on any thread, also while the controllers are deleted at
// shut-down, so a log is detached before it goes and detaching waits for
// every append that is still inside it.
namespace InAppLogSink {

// GUI thread, before the message handler is installed.
void attach(InAppLog* log);

// Any thread. Stops the route when it still leads to `log`, then waits until
// no thread is appending to it. Must not be called from inside an append.
void detach(InAppLog* log);

// Any thread. Appends the line to the attached log, if any; false when
// nothing is attached.
bool append(const QString& line);

} // namespace InAppLogSink
