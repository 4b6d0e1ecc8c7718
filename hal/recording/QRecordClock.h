#pragma once

#include "VelHalApiGlobal.h"

#include <QDateTime>
#include <QElapsedTimer>

// The two clocks a recording stream reads: a monotonic one for its frame arithmetic and the local wall clock
// for the file name and the index row. Tests drive both through a clock of their own.
class VELHALAPI_EXPORT QRecordClock
{
public:
    virtual ~QRecordClock();
    // Milliseconds of a monotonic clock; only differences are used.
    virtual qint64 elapsedMs() const = 0;
    // The current local date and time.
    virtual QDateTime localNow() const = 0;
};

// Production clock: monotonic time since construction and the system's local time.
class VELHALAPI_EXPORT QSystemRecordClock : public QRecordClock
{
public:
    QSystemRecordClock();
    qint64 elapsedMs() const override;
    QDateTime localNow() const override;
    void invalidate();

private:
    QElapsedTimer m_timer;
};
