/*
 * Supplies the process-wide Clock, one object built on the first call of system(), whose timer
 * starts then and gives elapsedMs its zero point.
 */
#include "Clock.h"

#include <QElapsedTimer>

namespace {
class SystemClock final : public Clock
{
public:
    SystemClock() { m_timer.start(); }
    qint64 elapsedMs() const override { return m_timer.elapsed(); }
    QDateTime localNow() const override { return QDateTime::currentDateTime(); }

private:
    QElapsedTimer m_timer;
};
} // namespace

Clock::~Clock() = default;

const Clock *Clock::system()
{
    static const SystemClock clock;
    return &clock;
}
