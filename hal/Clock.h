#pragma once

#include "VelHalApiGlobal.h"

#include <QDateTime>

// The library's one clock: monotonic milliseconds for periods and silences, the local date and time for
// file names, index rows, log entries and the storage watchdog's day. Whatever reads time takes a clock
// (never null; the system clock by default), so that a test can drive every timed rule by hand.
class VELHALAPI_EXPORT Clock
{
public:
    virtual ~Clock();
    // Milliseconds of a monotonic clock; only differences mean anything.
    virtual qint64 elapsedMs() const = 0;
    // The current local date and time.
    virtual QDateTime localNow() const = 0;

    // The system's clocks, shared by the whole process: monotonic since first use, and the local time.
    static const Clock *system();
};
