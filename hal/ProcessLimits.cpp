/*
 * Adjusts process-wide settings through system calls, with apply running them in sequence. The
 * creation mask comes from QAppDir::modes(), so QAppDir::setPath has to come first; until then the
 * private default applies.
 */
#include "ProcessLimits.h"

#include <QLoggingCategory>
#include <QtGlobal>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/resource.h>
#endif

#include "HalLog.h"
#include "QAppDir.h"

namespace ProcessLimits {

long openFileLimit()
{
#ifdef Q_OS_UNIX
    struct rlimit rl;
    if (getrlimit(RLIMIT_NOFILE, &rl) != 0)
        return 0;
    // Unlimited is reported as -1, which keeps it apart from 0, the answer when the limit cannot
    // be read.
    return rl.rlim_cur == RLIM_INFINITY ? -1 : long(rl.rlim_cur);
#else
    return 0;
#endif
}

long raiseOpenFileLimit()
{
#ifdef Q_OS_UNIX
    struct rlimit rl;
    if (getrlimit(RLIMIT_NOFILE, &rl) != 0)
        return 0;
    const rlim_t before = rl.rlim_cur;
    if (rl.rlim_cur != rl.rlim_max) {
        // A process may raise its soft limit up to the hard one without privileges; the hard limit
        // stays unchanged.
        rl.rlim_cur = rl.rlim_max;
        if (setrlimit(RLIMIT_NOFILE, &rl) != 0) {
            qCWarning(lcLog) << "cannot raise the open-file limit from" << qulonglong(before);
            return long(before);
        }
    }
    qCInfo(lcLog) << "open-file limit" << qulonglong(before) << "->" << qulonglong(rl.rlim_cur);
    return openFileLimit();
#else
    return 0;
#endif
}

void ignoreSigpipe()
{
#ifdef Q_OS_UNIX
    std::signal(SIGPIPE, SIG_IGN);
#endif
}

void restrictCreationMask()
{
    QAppDir::modes().applyCreationMask();
}

void apply()
{
    raiseOpenFileLimit();
    ignoreSigpipe();
    restrictCreationMask();
}

} // namespace ProcessLimits
