/*
 * Routes Qt's log messages to the systemd journal or to stderr. install() makes that choice once,
 * from stderrIsJournal(), and keeps it in two file-wide flags that handle() reads for each
 * message, so a later redirection of stderr changes nothing.
 */
#include "EngineLog.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <systemd/sd-journal.h>

#include <cstdio>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

namespace {
bool g_journal = false;
bool g_copy = false;

int priorityOf(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg:
        return LOG_DEBUG;
    case QtInfoMsg:
        return LOG_INFO;
    case QtWarningMsg:
        return LOG_WARNING;
    case QtCriticalMsg:
        return LOG_CRIT;
    case QtFatalMsg:
        return LOG_ALERT;
    }
    return LOG_INFO;
}

void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    const QByteArray text = message.toUtf8();
    const char *category = context.category ? context.category : "default";
    if (g_journal) {
        // Fields as printf arguments, never as the format: a message may contain any text.
        sd_journal_send("MESSAGE=%s", text.constData(), "PRIORITY=%d", priorityOf(type), "QT_CATEGORY=%s", category,
                        "SYSLOG_IDENTIFIER=velmsd", nullptr);
        if (!g_copy)
            return;
    }
    std::fprintf(stderr, "velmsd: %s: %s\n", category, text.constData());
    std::fflush(stderr);
}
} // namespace

namespace EngineLog {

bool stderrIsJournal()
{
    const QByteArray stream = qgetenv("JOURNAL_STREAM");
    if (stream.isEmpty())
        return false;
    const int colon = stream.indexOf(':');
    // Covers a missing colon (-1) and an empty device part (0). With 8:4711 the colon is at 1,
    // giving device 8 and inode 4711.
    if (colon <= 0)
        return false;
    bool okDev = false, okIno = false;
    const qulonglong dev = stream.left(colon).toULongLong(&okDev);
    const qulonglong ino = stream.mid(colon + 1).toULongLong(&okIno);
    struct stat st = {};
    if (!okDev || !okIno || ::fstat(STDERR_FILENO, &st) != 0)
        return false;
    // Child processes inherit the variable, so its presence alone proves nothing: stderr may have
    // been redirected since, and then the numbers differ.
    return qulonglong(st.st_dev) == dev && qulonglong(st.st_ino) == ino;
}

void install(bool copyToStderr)
{
    // Both flags are set before the handler goes in, so the first message already finds them.
    g_journal = stderrIsJournal();
    g_copy = copyToStderr;
    qInstallMessageHandler(&handle);
}

} // namespace EngineLog
