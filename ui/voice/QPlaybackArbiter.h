#pragma once

#include <QObject>

// The one sound output of the voice page: the player and live listening never play at once. Whoever
// starts playing claims it; everyone else stops on claimed().
class QPlaybackArbiter : public QObject
{
    Q_OBJECT
public:
    static QPlaybackArbiter &instance();
    void claim(QObject *owner);

signals:
    void claimed(QObject *owner);
};
