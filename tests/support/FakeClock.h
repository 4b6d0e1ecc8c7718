#pragma once

#include "Clock.h"

// A clock the test moves by hand; the local time runs along with the monotonic one from a fixed start.
class FakeClock : public Clock
{
public:
    explicit FakeClock(const QDateTime &start = QDateTime(QDate(2025, 3, 4), QTime(9, 15, 2)))
        : m_start(start)
    {
    }
    qint64 elapsedMs() const override { return m_ms; }
    QDateTime localNow() const override { return m_start.addMSecs(m_ms); }

    void set(qint64 ms) { m_ms = ms; }
    void advance(qint64 ms) { m_ms += ms; }
    qint64 ms() const { return m_ms; }

private:
    QDateTime m_start;
    qint64 m_ms = 0;
};
