#include "QAlarmModel.h"

#include "HalLog.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstring>
#include <iterator>
#include <sys/uio.h>
#include <syslog.h>
#include <systemd/sd-journal.h>

namespace {
struct KindInfo
{
    VelAlarmKind kind;
    const char *name;
};
constexpr KindInfo Kinds[] = {
    { VelAlarmKind::StationOffline, "station.offline" },
    { VelAlarmKind::StorageBelowFloor, "storage.floor" },
    { VelAlarmKind::RecordIndexUnusable, "index.unusable" },
    { VelAlarmKind::RecordingFileFailed, "file.recording" },
    { VelAlarmKind::LogFileFailed, "file.log" },
    { VelAlarmKind::SettingsFileFailed, "file.settings" },
    { VelAlarmKind::Generic, "generic" },
};

const int AlarmTypeId = qRegisterMetaType<VelAlarm>("VelAlarm");
} // namespace

QAlarmModel::QAlarmModel(const Clock *clock, QObject *parent)
    : QObject(parent)
    , m_clock(clock)
    , m_faultOutput(&QAlarmModel::writeFaultToSystem)
{
    Q_UNUSED(AlarmTypeId);
}

QAlarmModel::~QAlarmModel() = default;

QString QAlarmModel::kindName(VelAlarmKind kind)
{
    for (const KindInfo &k : Kinds) {
        if (k.kind == kind)
            return QString::fromLatin1(k.name);
    }
    return QString();
}

bool QAlarmModel::isFileFault(VelAlarmKind kind)
{
    return kind == VelAlarmKind::RecordIndexUnusable || kind == VelAlarmKind::RecordingFileFailed
        || kind == VelAlarmKind::LogFileFailed || kind == VelAlarmKind::SettingsFileFailed;
}

void QAlarmModel::setFaultOutput(FaultOutput output)
{
    m_faultOutput = output ? std::move(output) : FaultOutput(&QAlarmModel::writeFaultToSystem);
}

void QAlarmModel::writeFaultToSystem(const VelAlarm &alarm)
{
    const QByteArray kind = kindName(alarm.kind).toLatin1();
    const QByteArray path = alarm.subject.toUtf8();
    const QByteArray reason = alarm.reason.toUtf8();
    const QByteArray text = alarm.text.toUtf8();
    // One line naming the file and the system's reason; the text names the file already for some kinds.
    QByteArray message = text;
    if (!alarm.text.contains(alarm.subject))
        message += ": " + path;
    if (!reason.isEmpty())
        message += " (" + reason + ")";
    // The log file may be the very file that failed, or sit on the same volume: stderr always gets it.
    std::fprintf(stderr, "VelMs: %s\n", message.constData());
    std::fflush(stderr);
    // Set by systemd for a service's stdout and stderr: only then is anyone reading the journal for us.
    if (qEnvironmentVariableIsEmpty("JOURNAL_STREAM"))
        return;
    // Fields as "NAME=value" iovecs: the path and reason never become a format string.
    const QByteArray fields[] = {
        "MESSAGE=" + message,       "PRIORITY=" + QByteArray::number(LOG_ERR),
        "VELMS_ALARM_KIND=" + kind, "VELMS_ALARM_ID=" + QByteArray::number(alarm.id),
        "VELMS_PATH=" + path,       "VELMS_REASON=" + reason,
    };
    iovec iov[sizeof fields / sizeof fields[0]];
    int n = 0;
    for (const QByteArray &f : fields)
        iov[n++] = { const_cast<char *>(f.constData()), size_t(f.size()) };
    const int rc = sd_journal_sendv(iov, n);
    if (rc < 0)
        qCWarning(lcLog) << "journal entry not written:" << std::strerror(-rc);
}

QString QAlarmModel::keyOf(VelAlarmKind kind, const QString &subject)
{
    return QString::number(int(kind)) + QLatin1Char(' ') + subject;
}

quint64 QAlarmModel::raise(VelAlarmKind kind, const QString &subject, const QString &text, const QString &reason)
{
    return raiseAt(kind, subject, nullptr, text, reason);
}

quint64 QAlarmModel::raiseSince(VelAlarmKind kind, const QString &subject, const QDateTime &since, const QString &text,
                                const QString &reason)
{
    return raiseAt(kind, subject, &since, text, reason);
}

quint64 QAlarmModel::raiseAt(VelAlarmKind kind, const QString &subject, const QDateTime *since, const QString &text,
                             const QString &reason)
{
    const QString key = keyOf(kind, subject);
    const auto known = m_activeByKey.constFind(key);
    if (known != m_activeByKey.constEnd()) {
        VelAlarm &a = m_active[known.value()];
        ++a.count;
        if (a.text == text && a.reason == reason)
            return a.id;
        a.text = text;
        a.reason = reason;
        const VelAlarm copy = a;
        emit alarmChanged(copy);
        emit alarmsChanged();
        return copy.id;
    }
    if (int(m_active.size()) >= MaxActive) {
        qCWarning(lcLog) << "alarm list full, refused:" << kindName(kind) << subject;
        return 0;
    }
    VelAlarm a;
    a.id = m_nextId++;
    a.kind = kind;
    a.subject = subject;
    a.text = text;
    a.reason = reason;
    a.raised = m_clock->localNow();
    a.since = since ? *since : a.raised;
    m_active.emplace(a.id, a);
    m_activeByKey.insert(key, a.id);
    if (isFileFault(kind))
        m_faultOutput(a);
    emit alarmRaised(a);
    emit alarmsChanged();
    return a.id;
}

bool QAlarmModel::acknowledge(quint64 id)
{
    const auto it = m_active.find(id);
    if (it == m_active.end() || it->second.acknowledged)
        return false;
    it->second.acknowledged = true;
    it->second.acknowledgedAt = m_clock->localNow();
    const VelAlarm copy = it->second;
    emit alarmChanged(copy);
    emit alarmsChanged();
    return true;
}

void QAlarmModel::finishClear(std::map<quint64, VelAlarm>::iterator it)
{
    VelAlarm a = std::move(it->second);
    m_active.erase(it);
    m_activeByKey.remove(keyOf(a.kind, a.subject));
    a.cleared = true;
    a.clearedAt = m_clock->localNow();
    m_cleared.append(a);
    if (m_cleared.size() > MaxCleared)
        m_cleared.remove(0, m_cleared.size() - MaxCleared);
    emit alarmChanged(a);
}

bool QAlarmModel::clear(VelAlarmKind kind, const QString &subject)
{
    const quint64 id = m_activeByKey.value(keyOf(kind, subject));
    return id != 0 && clearId(id);
}

int QAlarmModel::clearKind(VelAlarmKind kind)
{
    int n = 0;
    for (auto it = m_active.begin(); it != m_active.end();) {
        auto next = std::next(it);
        if (it->second.kind == kind) {
            finishClear(it);
            ++n;
        }
        it = next;
    }
    if (n > 0)
        emit alarmsChanged();
    return n;
}

bool QAlarmModel::clearId(quint64 id)
{
    const auto it = m_active.find(id);
    if (it == m_active.end())
        return false;
    finishClear(it);
    emit alarmsChanged();
    return true;
}

QVector<VelAlarm> QAlarmModel::active() const
{
    QVector<VelAlarm> out;
    out.reserve(int(m_active.size()));
    for (const auto &entry : m_active)
        out.append(entry.second);
    return out;
}

QVector<VelAlarm> QAlarmModel::cleared() const
{
    return m_cleared;
}

VelAlarm QAlarmModel::alarm(quint64 id) const
{
    const auto it = m_active.find(id);
    if (it != m_active.end())
        return it->second;
    for (const VelAlarm &a : m_cleared) {
        if (a.id == id)
            return a;
    }
    return VelAlarm();
}

VelAlarm QAlarmModel::activeAlarm(VelAlarmKind kind, const QString &subject) const
{
    const quint64 id = m_activeByKey.value(keyOf(kind, subject));
    return id != 0 ? m_active.at(id) : VelAlarm();
}

bool QAlarmModel::isActive(VelAlarmKind kind, const QString &subject) const
{
    return m_activeByKey.contains(keyOf(kind, subject));
}

int QAlarmModel::unacknowledgedCount() const
{
    int n = 0;
    for (const auto &entry : m_active)
        n += entry.second.acknowledged ? 0 : 1;
    return n;
}
