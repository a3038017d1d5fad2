/*
 * Resolves the crash report folder and passes it to FatalSignalReport::install. It then turns the
 * returned install result into log warnings and one success flag. The folder is resolved here, so
 * the handler is given a clean absolute path.
 */
#include "CrashHandler.h"

#include "platform/FatalSignalReport.h"

#include <QDebug>
#include <QDir>
#include <QFile>

#include <cerrno>

namespace CrashHandler {

namespace {

QString absoluteFolder(const QString& folder)
{
    // An empty folder falls back to the default one, and a relative folder is resolved against the
    // working directory and cleaned: "crash/../reports" run from /home/u becomes /home/u/reports.
    return QDir::cleanPath(QDir(folder.isEmpty() ? defaultReportFolder() : folder).absolutePath());
}

} // namespace

QString defaultReportFolder()
{
    QString stateHome = qEnvironmentVariable("XDG_STATE_HOME");
    // A relative XDG_STATE_HOME is ignored, as the XDG base directory rules ask, so "state" falls
    // back to the home folder's .local/state.
    if (stateHome.isEmpty() || QDir::isRelativePath(stateHome))
        stateHome = QDir::homePath() + QStringLiteral("/.local/state");
    return QDir::cleanPath(stateHome + QStringLiteral("/Telvanta/crash"));
}

QString reportFilePath(const QString& folder)
{
    return absoluteFolder(folder) + QLatin1Char('/') + QLatin1String(FatalSignalReport::kReportFileName);
}

bool install(const QString& folder)
{
    const QString path = absoluteFolder(folder);
    // encodeName gives the path in the local 8-bit encoding that the C-level install takes.
    const FatalSignalReport::InstallResult result = FatalSignalReport::install(QFile::encodeName(path).constData());
    // Not installed means an earlier call won, and its folder stays in use.
    if (!result.installed) {
        qWarning() << "[CrashHandler] Already installed, not changing the report folder to" << path;
        return false;
    }
    if (result.folderError != 0)
        qWarning() << "[CrashHandler] Cannot use the crash report folder" << path << qt_error_string(result.folderError)
                   << "- a crash leaves its stack trace on standard error only";
    if (result.stackError != 0)
        qWarning() << "[CrashHandler] Cannot set up the alternate signal stack:" << qt_error_string(result.stackError)
                   << "- a stack overflow ends the process without a report";
    // The handler is active even when this returns false; false only says that part of the setup
    // failed.
    return result.folderError == 0 && result.stackError == 0;
}

bool installAlternateStackForCurrentThread()
{
    if (FatalSignalReport::installAlternateStackForCurrentThread())
        return true;
    // errno is read at once, before qWarning's formatting and output can change it.
    const int error = errno;
    qWarning() << "[CrashHandler] Cannot set up this thread's alternate signal stack:" << qt_error_string(error);
    return false;
}

} // namespace CrashHandler
