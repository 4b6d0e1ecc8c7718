/*
 * Turns the argument list into an EngineOptions value and holds the help text. parse() reads from
 * left to right and stops at the first bad argument, leaving the reason in error. Nothing is
 * printed and no directory is created here; the caller decides what to do with the result.
 */
#include "EngineOptions.h"

#include <QDir>
#include <QFileInfo>

EngineOptions EngineOptions::parse(const QStringList &arguments)
{
    EngineOptions o;
    // Index 0 is the program's name.
    for (int i = 1; i < arguments.size(); ++i) {
        const QString &a = arguments.at(i);
        if (a == QLatin1String("--foreground")) {
            o.foreground = true;
        } else if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            o.help = true;
        } else if (a == QLatin1String("--version")) {
            o.version = true;
        } else if (a == QLatin1String("--data-dir") || a.startsWith(QLatin1String("--data-dir="))) {
            QString value;
            // The first equals sign ends the option's name, so --data-dir=/srv/a=b yields
            // /srv/a=b. In the two-word form ++i consumes the value, which the loop would
            // otherwise take for an option of its own.
            if (a.contains(QLatin1Char('=')))
                value = a.mid(a.indexOf(QLatin1Char('=')) + 1);
            else if (i + 1 < arguments.size())
                value = arguments.at(++i);
            // Reached by --data-dir as the last word and by --data-dir= with nothing after it.
            if (value.isEmpty()) {
                o.error = QStringLiteral("--data-dir needs a directory");
                return o;
            }
            // Relative to where the engine was started, fixed now: the engine never changes directory later.
            o.dataDir = QDir::cleanPath(QFileInfo(value).absoluteFilePath());
        } else {
            o.error = QStringLiteral("unknown option %1").arg(a);
            return o;
        }
    }
    return o;
}

QString EngineOptions::usage()
{
    return QStringLiteral("Usage: velmsd [--data-dir DIR] [--foreground] [--version] [--help]\n"
                          "The VelMs engine: the device link, recording, alarms and the control API, with no "
                          "display.\n"
                          "  --data-dir DIR  the data directory (default: $STATE_DIRECTORY, else $VELMS_DATA_DIR, "
                          "else the user's)\n"
                          "  --foreground    also copy the log to stderr when it goes to the journal\n"
                          "Exit codes: 0 stopped, every recording written; 1 data directory unusable; 2 data "
                          "directory in use by another VelMs; 4 recordings not all written at the stop; 64 bad "
                          "command line.\n"
                          "Signals: SIGTERM or SIGINT stop, SIGHUP re-reads the settings.\n");
}
