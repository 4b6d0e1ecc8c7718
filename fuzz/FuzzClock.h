#pragma once

// A clock the input drives: the stateful targets take time from the bytes, so that closes, roll-overs and
// heartbeats are reached in a few thousand operations.

#include "Clock.h"

class FuzzClock : public Clock
{
public:
    qint64 elapsedMs() const override { return m_ms; }
    QDateTime localNow() const override { return QDateTime(QDate(2025, 3, 4), QTime(9, 15, 2)).addMSecs(m_ms); }
    void advance(qint64 ms) { m_ms += ms; }
    void reset() { m_ms = 0; }

private:
    qint64 m_ms = 0;
};
