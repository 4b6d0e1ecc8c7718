#include "NetMonitorLogic.h"

#include "VelHalDef.h"

#include <QDir>
#include <QDirIterator>
#include "QAppDir.h"

#include <algorithm>
#include <QCoreApplication>

PanoImageChoice choosePanoImage(int status, int useStatus, bool blinkPhase)
{
    if (status == 1)
        return { PanoImage::Online, false };
    if (useStatus == PANO_DEV_USE_MAINTENANCE)
        return { PanoImage::Maintenance, false };
    return { blinkPhase ? PanoImage::OfflineDimmed : PanoImage::Offline, true };
}

BellAction bellAction(bool alarmEnabled, bool alarmActive)
{
    if (!alarmEnabled)
        return BellAction::Reset;
    return alarmActive ? BellAction::Restart : BellAction::None;
}

QString recordBsStatus(BsStatusMemory &memory, const QString &serial, int status)
{
    if (serial.isEmpty())
        return QString();
    const auto known = memory.find(serial);
    if (known != memory.end() && *known == status)
        return QString();
    memory.insert(serial, status);
    return serial + QStringLiteral(" ") + (status != 0 ? QStringLiteral("online\n") : QStringLiteral("offline\n"));
}

qreal fitScale(const QSize &view, const QRectF &sceneRect)
{
    if (sceneRect.width() <= 0 || sceneRect.height() <= 0)
        return 1.0;
    const float a = float(view.width()) / float(sceneRect.width());
    const float d = float(view.height()) / float(sceneRect.height());
    return qreal(std::min(a, d));
}

QString panoImageFileName(const QString &fullPath)
{
    const int cut = std::max(fullPath.lastIndexOf(QLatin1Char('\\')), fullPath.lastIndexOf(QDir::separator()));
    return fullPath.mid(cut + 1);
}

QString panoUseStatusText(int useStatus)
{
    return useStatus == PANO_DEV_USE_NORMAL ? QCoreApplication::translate("NetMonitor", "正常") : QCoreApplication::translate("NetMonitor", "维修");
}

QString panoLastSeenText(qint64 silentMs)
{
    if (silentMs < 0)
        return QCoreApplication::translate("NetMonitor", "未上报");
    const qint64 s = silentMs / 1000;
    if (s < 1)
        return QCoreApplication::translate("NetMonitor", "刚刚");
    if (s < 60)
        return QCoreApplication::translate("NetMonitor", "%1秒前").arg(s);
    if (s < 3600)
        return QCoreApplication::translate("NetMonitor", "%1分钟前").arg(s / 60);
    if (s < 86400)
        return QCoreApplication::translate("NetMonitor", "%1小时前").arg(s / 3600);
    return QCoreApplication::translate("NetMonitor", "%1天前").arg(s / 86400);
}

QString panoStationToolTip(const PanoStationFacts &facts)
{
    const QString useText = facts.useStatus == PANO_DEV_USE_MAINTENANCE
        ? QCoreApplication::translate("NetMonitor", "维护中")
        : QCoreApplication::translate("NetMonitor", "正常使用");
    const QString stateText = facts.status == 1 ? QCoreApplication::translate("NetMonitor", "在线")
                                                : QCoreApplication::translate("NetMonitor", "离线");
    return QCoreApplication::translate("NetMonitor", "名字：%1\n序列号：%2\n状态：%3\n最后上报：%4\n使用状态：%5")
        .arg(facts.name.isEmpty() ? QCoreApplication::translate("NetMonitor", "（未命名）") : facts.name,
             facts.serial, stateText, panoLastSeenText(facts.silentMs), useText);
}

QString panoImageFilePath(const QString &name)
{
    return QAppDir::toNative(QAppDir::filePath(QStringLiteral("\\panorama\\images\\")) + name);
}

QStringList panoImageNames(const QString &imageDir)
{
    const QDir root(imageDir);
    QStringList names;
    QDirIterator it(imageDir, { QStringLiteral("*.png"), QStringLiteral("*.jpg"), QStringLiteral("*.jpeg"),
                                QStringLiteral("*.bmp"), QStringLiteral("*.gif") },
                    QDir::Files | QDir::Readable, QDirIterator::Subdirectories);
    while (it.hasNext() && names.size() < PANO_IMAGE_LIST_MAX)
        names << root.relativeFilePath(it.next()).replace(QLatin1Char('/'), QLatin1Char('\\'));
    names.sort();
    return names;
}
