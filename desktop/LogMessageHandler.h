#pragma once

#include <QtGlobal>

class QMessageLogContext;
class QString;

// The process's Qt message handler: every line goes to standard error and to
// the in-app log (InAppLogSink) with a prefix naming its type: "[D] ", "[I] ",
// "[W] ", "[E] " (critical) or "[F] " (fatal); any other type gets none.
// Runs on whichever thread logs; takes no lock of its own.
namespace LogMessageHandler {

void handle(QtMsgType type, const QMessageLogContext& context, const QString& message);

// The prefix of a message type.
const char* prefix(QtMsgType type);

} // namespace LogMessageHandler
