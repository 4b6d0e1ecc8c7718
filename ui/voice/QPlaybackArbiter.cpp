#include "QPlaybackArbiter.h"

QPlaybackArbiter &QPlaybackArbiter::instance()
{
    static QPlaybackArbiter arbiter;
    return arbiter;
}

void QPlaybackArbiter::claim(QObject *owner)
{
    emit claimed(owner);
}
