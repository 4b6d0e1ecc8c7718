// Start-up to a visible window: each start is a fresh process of this binary that runs the program's own
// start-up sequence and reports the time from its spawn to the first paint of the main window. Reference in
// the same run: a fresh process of an executable of its own, linking Qt Widgets only, that shows an empty main
// window with one label; beside it the same window started from this binary, which links the program's
// libraries (what loading them alone costs). Median of 10 starts each, interleaved.
// Runs inside a private network namespace (the link opens its sockets at start-up) on a copy of the
// application directory of the build tree.

#include "QAppDir.h"
#include "shell/Startup.h"
#include "support/FirstPaint.h"
#include "support/NetNs.h"
#include "support/StartTiming.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QLibraryInfo>
#include <QMainWindow>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QTranslator>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace {
constexpr int Starts = 10;

int runChild(bool program, const QString &appDir, qint64 spawnedNs, int argc, char **argv)
{
    QAppDir::setPath(appDir);
    // Both with the program's own environment, so that the difference is the program's work.
    Startup::prepareEnvironment();
    QApplication app(argc, argv);
    FirstPaint probe(spawnedNs);
    app.installEventFilter(&probe);
    if (!program) {
        QMainWindow window;
        window.setCentralWidget(new QLabel(QStringLiteral("参考窗口")));
        window.resize(1280, 760);
        window.show();
        return app.exec();
    }
    // As Startup::run does between the application object and the rest of the start-up.
    QTranslator qtTexts;
    if (qtTexts.load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::location(QLibraryInfo::TranslationsPath)))
        app.installTranslator(&qtTexts);
    return Startup::startUp(app, true, Startup::systemPlatform());
}

bool copyTree(const QString &from, const QString &to)
{
    QDirIterator it(from, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    bool ok = true;
    while (it.hasNext()) {
        const QString file = it.next();
        const QString target = to + file.mid(from.size());
        QDir().mkpath(QFileInfo(target).path());
        if (file.endsWith(QLatin1String(".so")) || file.contains(QLatin1String(".so."))
            || QFileInfo(file).isExecutable())
            continue;
        ok = QFile::copy(file, target) && ok;
    }
    return ok;
}

enum class Start { Program, InBench, OwnExecutable };

double startOnce(const QString &self, Start what, const QString &appDir, QString *error)
{
    if (what == Start::OwnExecutable)
        return StartTiming::spawnToPaintMs(QStringLiteral(VELMS_STARTUP_REFERENCE), {}, error);
    return StartTiming::spawnToPaintMs(
        self, { what == Start::Program ? "--child-program" : "--child-reference", appDir }, error);
}
} // namespace

int main(int argc, char *argv[])
{
    if (argc == 4 && (std::strcmp(argv[1], "--child-program") == 0 || std::strcmp(argv[1], "--child-reference") == 0))
        return runChild(std::strcmp(argv[1], "--child-program") == 0, QString::fromLocal8Bit(argv[2]),
                        std::atoll(argv[3]), argc, argv);

    QString error;
    if (!NetNs::enterPrivate(&error)) {
        std::fprintf(stderr, "cannot create a private network namespace: %s\n", qPrintable(error));
        return 1;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid() || !copyTree(QStringLiteral(VELMS_APP_BIN_DIR), dir.path())) {
        std::fprintf(stderr, "cannot copy the application directory of the build tree\n");
        return 1;
    }
    const QString self = QCoreApplication::applicationFilePath();
    QVector<double> program;
    QVector<double> reference;
    QVector<double> inBench;
    // Interleaved, so that a slow moment of the machine falls on all.
    for (int i = 0; i < Starts; ++i) {
        const double r = startOnce(self, Start::OwnExecutable, dir.path(), &error);
        const double b = r < 0 ? -1 : startOnce(self, Start::InBench, dir.path(), &error);
        const double s = b < 0 ? -1 : startOnce(self, Start::Program, dir.path(), &error);
        if (r < 0 || b < 0 || s < 0) {
            std::fprintf(stderr, "start %d failed: %s\n", i + 1, qPrintable(error));
            return 1;
        }
        reference << r;
        inBench << b;
        program << s;
    }
    auto list = [](const QVector<double> &v) {
        QStringList out;
        for (double x : v)
            out << QString::number(x, 'f', 0);
        return out.join(QLatin1Char(' '));
    };
    const QString platform = qEnvironmentVariable("QT_QPA_PLATFORM", QStringLiteral("xcb"));
    std::printf("start-up to the first paint of the main window, %d fresh processes each, platform %s\n", Starts,
                qPrintable(platform));
    std::printf("reference, empty main window with one label, its own executable (Qt Widgets only): median %.0f ms "
                "(%s)\n",
                StartTiming::median(reference), qPrintable(list(reference)));
    std::printf("the same window started from this binary (linking the program's libraries): median %.0f ms (%s)\n",
                StartTiming::median(inBench), qPrintable(list(inBench)));
    std::printf("program start-up: median %.0f ms (%s); %.0f ms above the reference, ratio %.2f (budget 2)\n",
                StartTiming::median(program), qPrintable(list(program)),
                StartTiming::median(program) - StartTiming::median(reference),
                StartTiming::median(reference) > 0 ? StartTiming::median(program) / StartTiming::median(reference) : 0);
    return 0;
}
