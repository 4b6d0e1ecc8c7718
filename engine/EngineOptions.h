#pragma once

#include <QString>
#include <QStringList>

// The engine's command line. Every option is checked here: an unknown one or a missing value is a usage
// error (exit 64), never ignored.
struct EngineOptions
{
    // --data-dir DIR; empty: $STATE_DIRECTORY (set by systemd's StateDirectory=), else VELMS_DATA_DIR, else the
    // user's data location as for the desktop program.
    QString dataDir;
    // --foreground: the engine never forks (systemd and test harnesses supervise it); with this it also copies
    // every log line to stderr when the journal is its log.
    bool foreground = false;
    bool help = false;
    bool version = false;
    // Non-empty when the command line is unusable.
    QString error;

    static EngineOptions parse(const QStringList &arguments);
    static QString usage();
};
