#pragma once

class QString;
class SettingsController;

// The process-wide route from the Qt message handler to the in-app log.
// The handler runs on any thread, also while the controllers are deleted at
// shut-down, so a controller is detached before it goes and detaching waits
// for every append that is still inside it.
namespace InAppLogSink {

// GUI thread, before the message handler is installed.
void attach(SettingsController* controller);

// Any thread. Stops the route when it still leads to `controller`, then waits
// until no thread is appending to it. Must not be called from inside an append.
void detach(SettingsController* controller);

// Any thread. Appends the line to the attached controller, if any; false when
// nothing is attached.
bool append(const QString& line);

} // namespace InAppLogSink
