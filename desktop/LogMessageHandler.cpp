#include "LogMessageHandler.h"

#include "InAppLogSink.h"

#include <QString>

#include <cstdio>

namespace LogMessageHandler {

const char* prefix(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg: return "[D] ";
    case QtWarningMsg: return "[W] ";
    case QtCriticalMsg: return "[E] ";
    case QtFatalMsg: return "[F] ";
    case QtInfoMsg: return "[I] ";
    }
    return "";
}

void handle(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    const char* linePrefix = prefix(type);
    InAppLogSink::append(QLatin1String(linePrefix) + message);
    // One write per line, so lines of different threads don't mix within a line.
    std::fprintf(stderr, "%s%s\n", linePrefix, message.toUtf8().constData());
}

} // namespace LogMessageHandler
