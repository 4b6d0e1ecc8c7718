#include "NetMonitorLogic.h"

#include "VelHalDef.h"

#include <QDir>

#include <algorithm>
#include <QCoreApplication>

PanoImageChoice choosePanoImage(int status, int useStatus, bool blinkPhase)
{
    if (status == 1)
        return { PanoImage::Online, false };
    if (useStatus == PANO_DEV_USE_MAINTENANCE)
        return { PanoImage::Maintenance, false };
    return { blinkPhase ? PanoImage::Online : PanoImage::Offline, true };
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
