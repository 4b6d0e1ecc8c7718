/*
 * Serves elapsed time from a timer started at construction, and wall time from the system.
 */
#include "QRecordClock.h"

QRecordClock::~QRecordClock() = default;

QSystemRecordClock::QSystemRecordClock()
{
    m_timer.start();
}

qint64 QSystemRecordClock::elapsedMs() const
{
    // After invalidate() this reads 0, because elapsed() on an invalid timer is undefined.
    return m_timer.isValid() ? m_timer.elapsed() : 0;
}

QDateTime QSystemRecordClock::localNow() const
{
    return QDateTime::currentDateTime();
}

void QSystemRecordClock::invalidate()
{
    m_timer.invalidate();
}
