#pragma once

#include <QSize>
#include <QString>

#include <sys/types.h>

// An X server (Xvfb) of the test's own, and optionally a window manager (openbox) on it, started before the
// application connects; DISPLAY names it once start() succeeded. Both end with the object.
class XSession
{
public:
    XSession() = default;
    ~XSession();
    XSession(const XSession &) = delete;
    XSession &operator=(const XSession &) = delete;

    // screen: the X screen's size in device pixels. Returns false, with the reason in why(), when the programs
    // are missing or do not start.
    bool start(const QSize &screen, bool windowManager);
    QString why() const { return m_why; }

private:
    pid_t m_xvfb = -1;
    pid_t m_wm = -1;
    QString m_why;
};
