/*
 * Runs the engine as a console process: it parses the command line, installs the log, starts the
 * engine, runs the event loop until a stop is asked for, and returns the result of stop() as the
 * exit code.
 */
#include "Engine.h"
#include "EngineLog.h"
#include "EngineOptions.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // Names the user's data location (~/.local/share/velms) when no data directory is given.
    QCoreApplication::setApplicationName(QStringLiteral("velms"));
    const EngineOptions options = EngineOptions::parse(app.arguments());
    // Checked first, so a bad argument wins even when --help is also given.
    if (!options.error.isEmpty()) {
        std::fprintf(stderr, "velmsd: %s\n%s", qPrintable(options.error), qPrintable(EngineOptions::usage()));
        return Engine::UsageError;
    }
    if (options.help) {
        std::fputs(qPrintable(EngineOptions::usage()), stdout);
        return Engine::Stopped;
    }
    if (options.version) {
        std::printf("velmsd %s\n", VELMS_VERSION);
        return Engine::Stopped;
    }
    EngineLog::install(options.foreground);
    // Declared after app, so it is destroyed while the application object still exists.
    Engine engine(options);
    const int started = engine.start();
    if (started != Engine::Stopped)
        return started;
    QObject::connect(&engine, &Engine::stopRequested, &app, &QCoreApplication::quit);
    app.exec();
    return engine.stop();
}
