// The start-up bench's reference: an empty main window with one label, in an executable that links Qt Widgets
// and nothing else. Argument: the monotonic time in ns at which the bench spawned it; prints "painted <ms>" at
// the window's first paint and ends half a second later.

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {
qint64 monotonicNs()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return qint64(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

class FirstPaint : public QObject
{
public:
    explicit FirstPaint(qint64 spawnedNs)
        : m_spawnedNs(spawnedNs)
    {
    }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!m_done && event->type() == QEvent::Paint && qobject_cast<QMainWindow *>(watched)) {
            m_done = true;
            std::printf("painted %.1f\n", (monotonicNs() - m_spawnedNs) / 1e6);
            std::fflush(stdout);
            QTimer::singleShot(500, qApp, &QCoreApplication::quit);
        }
        return false;
    }

private:
    qint64 m_spawnedNs;
    bool m_done = false;
};
} // namespace

int main(int argc, char *argv[])
{
    if (argc != 2)
        return 2;
    const qint64 spawnedNs = std::atoll(argv[1]);
    QApplication app(argc, argv);
    FirstPaint probe(spawnedNs);
    app.installEventFilter(&probe);
    QMainWindow window;
    window.setCentralWidget(new QLabel(QStringLiteral("参考窗口")));
    window.resize(1280, 760);
    window.show();
    return app.exec();
}
