/*
 * Turns the raw keys, codes and values of the operation history and the site restore into words
 * for the operator. Table look-ups name fields, settings and kinds, switches name the restore's
 * numbers, and objectText combines several of these with the device names its caller supplies.
 * Text that no table knows is mostly returned as it came, so an entry stays readable; settingName
 * and outcomeName return an empty string instead. Nothing is kept between calls except constant
 * tables.
 */
#include "HistoryTexts.h"

#include "VelHalDef.h"
#include "alarms/QAlarmModel.h"
#include "common/AlarmTexts.h"
#include "history/QSiteHistory.h"
#include "history/QSiteRestore.h"

#include "settings/SettingsStore.h"

#include <QCoreApplication>

namespace HistoryTexts {
namespace {
// Looks the text up at run time under the context that the QT_TRANSLATE_NOOP entries use. The two
// must stay equal, or the table texts are no longer found and appear in their Chinese source form,
// which is what translate returns when it has no match.
QString tr(const char *text)
{
    return QCoreApplication::translate("HistoryTexts", text);
}
} // namespace

// Tries the field table, then the settings, and finally returns the key itself. "recording" is
// found in the first table, "recording/switchOn" only in the second. Callers can recognise an
// unknown key by getting it back unchanged, as objectText does.
QString fieldName(const QString &key)
{
    // The table holds source texts only: QT_TRANSLATE_NOOP marks a text for the translation tools
    // without translating it. The translation happens at each look-up, so a static table does not
    // freeze the language that was in use at the first call.
    struct Name
    {
        const char *key;
        const char *text;
    };
    // The labels of the configuration dialogs, without their colons.
    static const Name names[] = {
        { "Channel", QT_TRANSLATE_NOOP("HistoryTexts", "频道") },
        { "CallMagic", QT_TRANSLATE_NOOP("HistoryTexts", "通讯密码") },
        { "ZoneMagic", QT_TRANSLATE_NOOP("HistoryTexts", "区域密码") },
        { "ScenarioType", QT_TRANSLATE_NOOP("HistoryTexts", "场景声等级") },
        { "SilenceThreshold", QT_TRANSLATE_NOOP("HistoryTexts", "背景声等级") },
        { "SilenceSuppress", QT_TRANSLATE_NOOP("HistoryTexts", "静音抑制") },
        { "RunningMode", QT_TRANSLATE_NOOP("HistoryTexts", "运行模式") },
        { "WirelessRepeat", QT_TRANSLATE_NOOP("HistoryTexts", "无线中继") },
        { "SwitcherBand", QT_TRANSLATE_NOOP("HistoryTexts", "切换台品牌") },
        { "SwitcherModel", QT_TRANSLATE_NOOP("HistoryTexts", "切换台型号") },
        { "DhcpEnable", QT_TRANSLATE_NOOP("HistoryTexts", "DHCP") },
        { "TallyType", QT_TRANSLATE_NOOP("HistoryTexts", "Tally类型") },
        { "TallyGpioType", QT_TRANSLATE_NOOP("HistoryTexts", "Tally GPIO") },
        { "JBDepth", QT_TRANSLATE_NOOP("HistoryTexts", "缓冲深度") },
        { "NetworkSync", QT_TRANSLATE_NOOP("HistoryTexts", "网络同步") },
        { "GroupModeInitial", QT_TRANSLATE_NOOP("HistoryTexts", "分组模式") },
        { "NwTallyEnable", QT_TRANSLATE_NOOP("HistoryTexts", "网络Tally") },
        { "IPAddress", QT_TRANSLATE_NOOP("HistoryTexts", "IP地址") },
        { "Netmask", QT_TRANSLATE_NOOP("HistoryTexts", "网络掩码") },
        { "Gateway", QT_TRANSLATE_NOOP("HistoryTexts", "网关地址") },
        { "ManagerIp", QT_TRANSLATE_NOOP("HistoryTexts", "服务器IP") },
        { "AtemIp", QT_TRANSLATE_NOOP("HistoryTexts", "BMD IP") },
        { "AtemPort", QT_TRANSLATE_NOOP("HistoryTexts", "BMD端口") },
        { "Proxy", QT_TRANSLATE_NOOP("HistoryTexts", "代理服务器1") },
        { "Proxy2", QT_TRANSLATE_NOOP("HistoryTexts", "代理服务器2") },
        { "Proxy3", QT_TRANSLATE_NOOP("HistoryTexts", "代理服务器3") },
        { "GroupId", QT_TRANSLATE_NOOP("HistoryTexts", "组号") },
        { "LocalId", QT_TRANSLATE_NOOP("HistoryTexts", "分机号") },
        { "name", QT_TRANSLATE_NOOP("HistoryTexts", "名称") },
        { "status", QT_TRANSLATE_NOOP("HistoryTexts", "通话状态") },
        { "bytes", QT_TRANSLATE_NOOP("HistoryTexts", "字节数") },
        { "recording", QT_TRANSLATE_NOOP("HistoryTexts", "录音") },
        { "x", QT_TRANSLATE_NOOP("HistoryTexts", "X坐标") },
        { "y", QT_TRANSLATE_NOOP("HistoryTexts", "Y坐标") },
        { "width", QT_TRANSLATE_NOOP("HistoryTexts", "宽度") },
        { "height", QT_TRANSLATE_NOOP("HistoryTexts", "高度") },
        { "onlineImage", QT_TRANSLATE_NOOP("HistoryTexts", "在线图片") },
        { "offlineImage", QT_TRANSLATE_NOOP("HistoryTexts", "离线图片") },
        { "maintenanceImage", QT_TRANSLATE_NOOP("HistoryTexts", "维护图片") },
        { "useStatus", QT_TRANSLATE_NOOP("HistoryTexts", "使用状态") },
        { "alarmState", QT_TRANSLATE_NOOP("HistoryTexts", "告警状态") },
        { "online", QT_TRANSLATE_NOOP("HistoryTexts", "在线状态") },
        { "state", QT_TRANSLATE_NOOP("HistoryTexts", "告警状态") },
        { "reason", QT_TRANSLATE_NOOP("HistoryTexts", "原因") },
        { "host", QT_TRANSLATE_NOOP("HistoryTexts", "主机") },
        { "pid", QT_TRANSLATE_NOOP("HistoryTexts", "进程号") },
        { "age", QT_TRANSLATE_NOOP("HistoryTexts", "未更新时长") },
    };
    for (const Name &n : names) {
        // The comparison is exact, including case: "channel" does not find "Channel" and comes
        // back as it is.
        if (key == QLatin1String(n.key))
            return tr(n.text);
    }
    const QString setting = settingName(key);
    return setting.isEmpty() ? key : setting;
}

// Returns an empty string for a key it does not know, unlike fieldName, so that each caller can
// choose its own fallback.
QString settingName(const QString &key)
{
    struct Name
    {
        const char *key;
        const char *text;
    };
    // The labels of the 系统设置 sections, without their colons; the keys only this PC keeps are named too.
    static const Name names[] = {
        { "api/enabled", QT_TRANSLATE_NOOP("HistoryTexts", "启用远程接口") },
        { "api/https", QT_TRANSLATE_NOOP("HistoryTexts", "远程接口使用HTTPS") },
        { "api/allowPlainHttp", QT_TRANSLATE_NOOP("HistoryTexts", "允许不加密的HTTP") },
        { "api/alarmWebhook", QT_TRANSLATE_NOOP("HistoryTexts", "告警Webhook") },
        { "api/alarmJournal", QT_TRANSLATE_NOOP("HistoryTexts", "告警写入系统日志") },
        { "api/alarmDesktop", QT_TRANSLATE_NOOP("HistoryTexts", "告警桌面通知") },
        { "api/alarmHoldOffSec", QT_TRANSLATE_NOOP("HistoryTexts", "告警通知延迟") },
        { "api/alarmWebhookUrl", QT_TRANSLATE_NOOP("HistoryTexts", "告警Webhook地址") },
        { "api/bindAddress", QT_TRANSLATE_NOOP("HistoryTexts", "远程接口监听地址") },
        { "api/certFile", QT_TRANSLATE_NOOP("HistoryTexts", "证书文件") },
        { "api/keyFile", QT_TRANSLATE_NOOP("HistoryTexts", "私钥文件") },
        { "api/port", QT_TRANSLATE_NOOP("HistoryTexts", "远程接口端口") },
        { "api/maxEventClients", QT_TRANSLATE_NOOP("HistoryTexts", "事件连接上限") },
        { "api/requestsPerSecond", QT_TRANSLATE_NOOP("HistoryTexts", "每秒请求上限") },
        { "mqtt/enabled", QT_TRANSLATE_NOOP("HistoryTexts", "启用消息总线") },
        { "mqtt/host", QT_TRANSLATE_NOOP("HistoryTexts", "消息代理地址") },
        { "mqtt/port", QT_TRANSLATE_NOOP("HistoryTexts", "消息代理端口") },
        { "mqtt/siteId", QT_TRANSLATE_NOOP("HistoryTexts", "站点标识") },
        { "mqtt/keepAliveSec", QT_TRANSLATE_NOOP("HistoryTexts", "消息总线保活间隔") },
        { "mqtt/reconnectMaxSec", QT_TRANSLATE_NOOP("HistoryTexts", "消息总线最长重连间隔") },
        { "mqtt/user", QT_TRANSLATE_NOOP("HistoryTexts", "消息代理用户名") },
        { "mqtt/password", QT_TRANSLATE_NOOP("HistoryTexts", "消息代理密码") },
        { "mqtt/tls", QT_TRANSLATE_NOOP("HistoryTexts", "消息总线使用TLS") },
        { "mqtt/caFile", QT_TRANSLATE_NOOP("HistoryTexts", "消息代理CA证书") },
        { "mqtt/certFile", QT_TRANSLATE_NOOP("HistoryTexts", "消息总线客户端证书") },
        { "mqtt/keyFile", QT_TRANSLATE_NOOP("HistoryTexts", "消息总线客户端私钥") },
        { "mqtt/allowPlain", QT_TRANSLATE_NOOP("HistoryTexts", "允许不加密连接消息代理") },
        { "mqtt/commands", QT_TRANSLATE_NOOP("HistoryTexts", "接受消息总线命令") },
        { "mqtt/queueLimit", QT_TRANSLATE_NOOP("HistoryTexts", "消息总线事件队列上限") },
        { "backup/enabled", QT_TRANSLATE_NOOP("HistoryTexts", "每日备份") },
        { "backup/dailyTime", QT_TRANSLATE_NOOP("HistoryTexts", "每日备份时间") },
        { "backup/keepDays", QT_TRANSLATE_NOOP("HistoryTexts", "备份保留天数") },
        { "history/retentionDays", QT_TRANSLATE_NOOP("HistoryTexts", "操作记录保留天数") },
        { "history/maxRows", QT_TRANSLATE_NOOP("HistoryTexts", "操作记录条数上限") },
        { "link/receiveRestMs", QT_TRANSLATE_NOOP("HistoryTexts", "接收间歇") },
        { "link/receiveTimes", QT_TRANSLATE_NOOP("HistoryTexts", "记录接收时间") },
        { "recording/freeSpaceFloorMiB", QT_TRANSLATE_NOOP("HistoryTexts", "剩余空间下限") },
        { "recording/gatherMs", QT_TRANSLATE_NOOP("HistoryTexts", "录音汇集时间") },
        { "recording/maxPathsPerStation", QT_TRANSLATE_NOOP("HistoryTexts", "每个基站的录音路数上限") },
        { "recording/maxPathsTotal", QT_TRANSLATE_NOOP("HistoryTexts", "录音路数上限") },
        { "recording/retentionDays", QT_TRANSLATE_NOOP("HistoryTexts", "录音文件保留天数") },
        { "recording/retentionGiB", QT_TRANSLATE_NOOP("HistoryTexts", "录音文件容量上限") },
        { "recording/retentionGraceHours", QT_TRANSLATE_NOOP("HistoryTexts", "删除前等待时间") },
        { "recording/retentionInForceDays", QT_TRANSLATE_NOOP("HistoryTexts", "生效的保留天数") },
        { "recording/retentionInForceBytes", QT_TRANSLATE_NOOP("HistoryTexts", "生效的容量上限") },
        { "recording/retentionLoweredSince", QT_TRANSLATE_NOOP("HistoryTexts", "保留降低时间") },
        { "recording/switchOn", QT_TRANSLATE_NOOP("HistoryTexts", "录音开关") },
        { "recording/offAlarmMinutes", QT_TRANSLATE_NOOP("HistoryTexts", "录音关闭多久后告警") },
        { "recording/atStart", QT_TRANSLATE_NOOP("HistoryTexts", "启动时录音") },
        { "registry/maxStations", QT_TRANSLATE_NOOP("HistoryTexts", "基站数量上限") },
        { "terminal/restoreStatuses", QT_TRANSLATE_NOOP("HistoryTexts", "启动时恢复终端呼叫控制状态") },
        { "startup/hideReceiveBufferNotice", QT_TRANSLATE_NOOP("HistoryTexts", "不再提示接收缓冲区") },
        { "startup/lockTakeoverMinutes", QT_TRANSLATE_NOOP("HistoryTexts", "接管数据目录前等待") },
        { "netmonitor/alarmEnabled", QT_TRANSLATE_NOOP("HistoryTexts", "告警声音") },
        { "alarms/clearedKeepMinutes", QT_TRANSLATE_NOOP("HistoryTexts", "已清除的告警保留") },
        { "panorama/maxMapMegapixels", QT_TRANSLATE_NOOP("HistoryTexts", "地图图片像素上限") },
        { "panorama/maxImageMegapixels", QT_TRANSLATE_NOOP("HistoryTexts", "设备图片像素上限") },
        { "ui/language", QT_TRANSLATE_NOOP("HistoryTexts", "界面语言") },
        { "window/x", QT_TRANSLATE_NOOP("HistoryTexts", "窗口位置X") },
        { "window/y", QT_TRANSLATE_NOOP("HistoryTexts", "窗口位置Y") },
        { "window/width", QT_TRANSLATE_NOOP("HistoryTexts", "窗口宽度") },
        { "window/height", QT_TRANSLATE_NOOP("HistoryTexts", "窗口高度") },
        { "window/maximised", QT_TRANSLATE_NOOP("HistoryTexts", "窗口最大化") },
    };
    // A key added to the settings without a row here still works; the history then shows the key
    // itself, through the fallbacks in fieldName and objectText.
    for (const Name &n : names) {
        if (key == QLatin1String(n.key))
            return tr(n.text);
    }
    return QString();
}

// The names must be keyed by upper-case serials, because only the look-up converts the case; the
// text keeps the serial as it was given. With "AB12" named "Stage", the serial "ab12" becomes
// "Stage（ab12）". A missing or empty name leaves the serial alone.
QString deviceText(const QString &serial, const QHash<QString, QString> &names)
{
    const QString name = names.value(serial.toUpper());
    // Both values go into one arg call, which replaces the marks in a single pass. Two chained
    // calls would also replace a "%2" that happened to be part of the device's name.
    return name.isEmpty() ? serial : tr("%1（%2）").arg(name, serial);
}

// What the object means depends on the kind: a settings key, an alarm subject, or otherwise a
// device or a field. An acknowledgement whose first word is no alarm kind is not lost; it goes on
// to the device and field look-ups at the end.
QString objectText(const QString &kind, const QString &object, const QHash<QString, QString> &names)
{
    if (kind == QLatin1String(QSiteHistory::KindSettingsChange)) {
        const QString setting = settingName(object);
        return setting.isEmpty() ? object : setting;
    }
    if (kind == QLatin1String(QSiteHistory::KindAlarmAcknowledge)) {
        // The remote interface records "<kind name> <subject>"; the alarm list the subject alone.
        const int space = object.indexOf(QLatin1Char(' '));
        // Walks the alarm kinds by number, so a kind is recognised only if its value lies from
        // StationOffline to Generic. The test on space skips the loop when the object has no space
        // (-1) or begins with one (0), as there is then no first word to compare.
        for (int k = int(VelAlarmKind::StationOffline); space > 0 && k <= int(VelAlarmKind::Generic); ++k) {
            // The split is at the first space: if that is at position 7, the kind is the first 7
            // characters and the subject starts at 8. A kind name that itself contained a space
            // could never match here.
            if (object.leftRef(space) == QAlarmModel::kindName(VelAlarmKind(k)))
                return AlarmTexts::kindText(VelAlarmKind(k)) + QLatin1Char(' ')
                    + deviceText(object.mid(space + 1), names);
        }
    }
    // A device by its name; an object that is itself a field ("recording", the switch) by the field's name.
    if (names.contains(object.toUpper()))
        return deviceText(object, names);
    // Devices were tried first, so a serial that equals a field key is shown as the device. An
    // object that is neither comes back from fieldName unchanged and is shown as recorded.
    const QString field = fieldName(object);
    return field != object ? field : object;
}

// The rows use the history's own constants instead of repeated literals, so the look-up follows if
// the stored word of a kind changes. A kind without a row is returned as stored.
QString kindName(const QString &kind)
{
    struct Name
    {
        const char *kind;
        const char *text;
    };
    static const Name names[] = {
        { QSiteHistory::KindConfigSet, QT_TRANSLATE_NOOP("HistoryTexts", "设备配置") },
        { QSiteHistory::KindDeviceChange, QT_TRANSLATE_NOOP("HistoryTexts", "设备端修改") },
        { QSiteHistory::KindTerminalAdd, QT_TRANSLATE_NOOP("HistoryTexts", "添加终端") },
        { QSiteHistory::KindTerminalRemove, QT_TRANSLATE_NOOP("HistoryTexts", "删除终端") },
        { QSiteHistory::KindTerminalStatus, QT_TRANSLATE_NOOP("HistoryTexts", "终端通话状态") },
        { QSiteHistory::KindPlacementAdd, QT_TRANSLATE_NOOP("HistoryTexts", "添加地图位置") },
        { QSiteHistory::KindPlacementChange, QT_TRANSLATE_NOOP("HistoryTexts", "修改地图位置") },
        { QSiteHistory::KindPlacementDelete, QT_TRANSLATE_NOOP("HistoryTexts", "删除地图位置") },
        { QSiteHistory::KindRecordingSwitch, QT_TRANSLATE_NOOP("HistoryTexts", "录音开关") },
        { QSiteHistory::KindRecordingsDelete, QT_TRANSLATE_NOOP("HistoryTexts", "删除录音") },
        { QSiteHistory::KindSettingsChange, QT_TRANSLATE_NOOP("HistoryTexts", "修改设置") },
        { QSiteHistory::KindRestore, QT_TRANSLATE_NOOP("HistoryTexts", "恢复站点配置") },
        { QSiteHistory::KindLockTakeover, QT_TRANSLATE_NOOP("HistoryTexts", "接管数据目录") },
        { QSiteHistory::KindAlarmAcknowledge, QT_TRANSLATE_NOOP("HistoryTexts", "确认告警") },
        { QSiteHistory::KindStationOffline, QT_TRANSLATE_NOOP("HistoryTexts", "基站离线") },
        { QSiteHistory::KindStationOnline, QT_TRANSLATE_NOOP("HistoryTexts", "基站恢复在线") },
    };
    for (const Name &n : names) {
        if (kind == QLatin1String(n.kind))
            return tr(n.text);
    }
    return kind;
}

// Takes a plain int, so a value outside the listed kinds can arrive; it is shown as its number
// rather than as a blank cell.
QString restoreKindName(int kind)
{
    switch (kind) {
    case RestoreItem::Device:
        return tr("设备配置");
    case RestoreItem::TerminalAdd:
        return tr("添加终端");
    case RestoreItem::TerminalRemove:
        return tr("删除终端");
    case RestoreItem::TerminalChange:
        return tr("修改终端");
    case RestoreItem::PlacementAdd:
        return tr("添加地图位置");
    case RestoreItem::PlacementRemove:
        return tr("删除地图位置");
    case RestoreItem::PlacementChange:
        return tr("修改地图位置");
    case RestoreItem::SettingSet:
        return tr("设置");
    case RestoreItem::SettingRemove:
        return tr("恢复默认设置");
    case RestoreItem::NameTable:
        return tr("名称表");
    case RestoreItem::Image:
        return tr("地图图片");
    default:
        return QString::number(kind);
    }
}

// Every value other than the three listed ones, not just one particular code, is shown as an
// unknown device.
QString presenceName(int presence)
{
    switch (presence) {
    case RestoreItem::Online:
        return tr("在线");
    case RestoreItem::Offline:
        return tr("离线");
    case RestoreItem::NotReported:
        return tr("离线（未上报）");
    default:
        return tr("未知设备");
    }
}

// An outcome without a case gives an empty string, and restoreResultText passes that on for a
// result word whose position has no case here.
QString outcomeName(int outcome)
{
    switch (outcome) {
    case QSiteRestore::Waiting:
        return tr("等待确认");
    case QSiteRestore::Confirmed:
        return tr("已确认");
    case QSiteRestore::NotConfirmed:
        return tr("超时未确认");
    case QSiteRestore::Offline:
        return tr("离线");
    case QSiteRestore::Applied:
        return tr("已应用");
    case QSiteRestore::Failed:
        return tr("失败");
    case QSiteRestore::Skipped:
        return tr("未选择");
    case QSiteRestore::Unchanged:
        return tr("无需发送（已一致）");
    default:
        return QString();
    }
}

// Handles the history's own fields first, each by its key, and then the settings. A value that a
// branch does not recognise falls through to the next tests instead of being replaced, so an
// unexpected value can still be seen in the history.
QString valueText(const QString &key, const QString &value)
{
    if (key == QLatin1String("status")) {
        // The position is the status number, so the order of the texts is part of the meaning: "0"
        // gives the first, "4" the last.
        static const char *const statuses[] = {
            QT_TRANSLATE_NOOP("HistoryTexts", "未注册"),     QT_TRANSLATE_NOOP("HistoryTexts", "无"),
            QT_TRANSLATE_NOOP("HistoryTexts", "发送"),       QT_TRANSLATE_NOOP("HistoryTexts", "接收"),
            QT_TRANSLATE_NOOP("HistoryTexts", "发送和接收"),
        };
        bool ok = false;
        const int s = value.toInt(&ok);
        // toInt returns 0 for text that is not a number, so without ok such text would be shown as
        // status 0. The bounds match the five entries; a sixth text needs a higher limit as well.
        if (ok && s >= 0 && s <= 4)
            return tr(statuses[s]);
    }
    if (key == QLatin1String("online") && (value == QLatin1String("0") || value == QLatin1String("1")))
        return value == QLatin1String("1") ? tr("在线") : tr("离线");
    if (key == QLatin1String("recording") && (value == QLatin1String("0") || value == QLatin1String("1")))
        return value == QLatin1String("1") ? tr("开") : tr("关");
    if (key == QLatin1String("useStatus")) {
        // Compares the decimal text, not the number, so "01" would not count as 1.
        if (value == QString::number(PANO_DEV_USE_NORMAL))
            return tr("正常使用");
        if (value == QString::number(PANO_DEV_USE_MAINTENANCE))
            return tr("维护中");
    }
    if (key == QLatin1String("state")) {
        if (value == QLatin1String("active"))
            return AlarmTexts::stateText(VelAlarm::Active);
        if (value == QLatin1String("acknowledged"))
            return AlarmTexts::stateText(VelAlarm::Acknowledged);
    }
    // From here on only settings are translated. Without this test, any other field whose value
    // happened to be the word "true" or "false" would be shown as a switch.
    if (!SettingsStore::isKnownKey(key))
        return value;
    // Settings' switches and choices by the words of their sections.
    if (value == QLatin1String("true") || value == QLatin1String("false"))
        return value == QLatin1String("true") ? tr("开") : tr("关");
    // The two languages are named in themselves and bypass tr, so an operator can recognise their
    // own language whatever the interface is set to. Only the choice that follows the system is
    // translated.
    if (key == QLatin1String("ui/language")) {
        if (value == QLatin1String("zh"))
            return QStringLiteral("中文");
        if (value == QLatin1String("en"))
            return QStringLiteral("English");
        if (value == QLatin1String("auto"))
            return tr("跟随系统");
    }
    // The stored words are "last", "on" and "off", which the true/false test above does not cover.
    if (key == QLatin1String("recording/atStart")) {
        if (value == QLatin1String("last"))
            return tr("保持上次的状态");
        if (value == QLatin1String("on"))
            return tr("开");
        if (value == QLatin1String("off"))
            return tr("关");
    }
    // Numbers, paths and other free values of the settings are shown as stored.
    return value;
}

// The local source is recorded as this fixed Chinese word, so the comparison must use the literal
// and not its translation; otherwise entries would no longer be recognised in another interface
// language. Other sources are shown as recorded.
QString sourceName(const QString &source)
{
    return source == QStringLiteral("本机") ? tr("本机") : source;
}

// Converts a stored result word to its position in the table and lets outcomeName supply the text,
// so both ways of giving an outcome read the same. "confirmed" is at position 2 and gives
// outcomeName(2).
QString restoreResultText(const QString &result)
{
    // The order must follow the numbering of the QSiteRestore outcomes. A word inserted in the
    // middle shifts all later ones to the wrong text, with no error from the compiler.
    static const char *const results[] = { "pending", "waiting", "confirmed", "not-confirmed", "offline",
                                           "applied", "failed",  "skipped",   "unchanged" };
    // The count comes from the array itself, so an appended word is searched without a change
    // here.
    for (int i = 0; i < int(sizeof results / sizeof *results); ++i) {
        if (result == QLatin1String(results[i]))
            return outcomeName(i);
    }
    // A word that is not in the table is shown as it was stored.
    return result;
}

} // namespace HistoryTexts
