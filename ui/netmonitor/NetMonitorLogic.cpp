/*
 * Turns station states, image names and map pixels into the images, texts and label positions of
 * the station map. Nothing is remembered here between calls: the last known statuses live in the
 * BsStatusMemory that the caller passes to recordBsStatus. Label layout runs in two steps, as
 * panoInkMask first reduces the map to a grid of dark cells and placePanoLabels then tests
 * candidate positions against that grid and against a RectGrid of the rectangles already taken.
 * The names panoImageNames collects are in the form panoTypeImageNames searches.
 */
#include "NetMonitorLogic.h"

#include "VelHalDef.h"

#include "QAppDir.h"
#include <QDir>
#include <QDirIterator>

#include <QCoreApplication>
#include <algorithm>
#include <cmath>

PanoImageChoice choosePanoImage(int status, int useStatus, bool blinkPhase)
{
    // Online is tested before maintenance, so a reachable station under maintenance shows the
    // online image; neither case counts towards the alarm.
    if (status == 1)
        return { PanoImage::Online, false };
    if (useStatus == PANO_DEV_USE_MAINTENANCE)
        return { PanoImage::Maintenance, false };
    return { blinkPhase ? PanoImage::OfflineDimmed : PanoImage::Offline, true };
}

BellAction bellAction(bool alarmEnabled, bool alarmActive)
{
    // A disabled alarm wins over an active one, so switching it off stops a ring that is already
    // playing.
    if (!alarmEnabled)
        return BellAction::Reset;
    return alarmActive ? BellAction::Restart : BellAction::None;
}

QString recordBsStatus(BsStatusMemory &memory, const QString &serial, int status)
{
    if (serial.isEmpty())
        return QString();
    const auto known = memory.find(serial);
    // A serial not yet in the memory gives end(), which must be ruled out before the dereference;
    // that case falls through and is logged like a change.
    if (known != memory.end() && *known == status)
        return QString();
    memory.insert(serial, status);
    return serial + QStringLiteral(" ") + (status != 0 ? QStringLiteral("online\n") : QStringLiteral("offline\n"));
}

qreal fitScale(const QSize &view, const QRectF &sceneRect)
{
    if (sceneRect.width() <= 0 || sceneRect.height() <= 0)
        return 1.0;
    // A 900 x 950 view of an 1800 x 950 scene gives ratios 0.5 and 1.0; the smaller keeps the
    // whole scene visible.
    const float a = float(view.width()) / float(sceneRect.width());
    const float d = float(view.height()) / float(sceneRect.height());
    return qreal(std::min(a, d));
}

QString panoImageFileName(const QString &fullPath)
{
    // lastIndexOf gives -1 when a separator is absent, so a bare "on.png" has cut -1 and comes
    // back whole from mid(0).
    const int cut = std::max(fullPath.lastIndexOf(QLatin1Char('\\')), fullPath.lastIndexOf(QDir::separator()));
    return fullPath.mid(cut + 1);
}

QString panoUseStatusText(int useStatus)
{
    return useStatus == PANO_DEV_USE_NORMAL ? QCoreApplication::translate("NetMonitor", "正常")
                                            : QCoreApplication::translate("NetMonitor", "维修");
}

QString panoLastSeenText(qint64 silentMs)
{
    if (silentMs < 0)
        return QCoreApplication::translate("NetMonitor", "未上报");
    // Integer division rounds down at each step: 999 ms is still "刚刚", and 90000 ms becomes 90 s
    // and then 1 minute.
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
    // The five-string arg() replaces all the places in one pass, so a station name that itself
    // contains "%2" is shown as typed; chained arg() calls would fill it in.
    return QCoreApplication::translate("NetMonitor", "名字：%1\n序列号：%2\n状态：%3\n最后上报：%4\n使用状态：%5")
        .arg(facts.name.isEmpty() ? QCoreApplication::translate("NetMonitor", "（未命名）") : facts.name, facts.serial,
             stateText, panoLastSeenText(facts.silentMs), useText);
}

QString panoImageFilePath(const QString &name)
{
    return QAppDir::toNative(QAppDir::filePath(QStringLiteral("\\panorama\\images\\")) + name);
}

QStringList panoImageNames(const QString &imageDir)
{
    const QDir root(imageDir);
    QStringList names;
    QDirIterator it(imageDir,
                    { QStringLiteral("*.png"), QStringLiteral("*.jpg"), QStringLiteral("*.jpeg"),
                      QStringLiteral("*.bmp"), QStringLiteral("*.gif") },
                    QDir::Files | QDir::Readable, QDirIterator::Subdirectories);
    // The limit applies during the walk and sorting comes after, so in a larger folder the
    // directory order decides which names are kept.
    while (it.hasNext() && names.size() < PANO_IMAGE_LIST_MAX)
        names << root.relativeFilePath(it.next()).replace(QLatin1Char('/'), QLatin1Char('\\'));
    names.sort();
    return names;
}

QString panoDeviceTypeName(int devType)
{
    switch (devType) {
    case DEV_TYPE_BS:
        return QCoreApplication::translate("NetMonitor", "无线主机");
    case DEV_TYPE_RP:
        return QCoreApplication::translate("NetMonitor", "中继台");
    case DEV_TYPE_MATRIX:
        return QCoreApplication::translate("NetMonitor", "VEL矩阵主机");
    case DEV_TYPE_PANEL:
        return QCoreApplication::translate("NetMonitor", "控制面板");
    case DEV_TYPE_CT:
        return QCoreApplication::translate("NetMonitor", "有线主机");
    case DEV_TYPE_DT:
        return QCoreApplication::translate("NetMonitor", "有线分机");
    case DEV_TYPE_IF:
        return QCoreApplication::translate("NetMonitor", "语音转换器");
    default:
        return QCoreApplication::translate("NetMonitor", "未知设备");
    }
}

QStringList panoTypeImageNames(int devType, const QStringList &available)
{
    // Indexed directly by the device type, so the order here must follow the numeric DEV_TYPE
    // values.
    static const char *const prefixes[] = { "bs", "rp", "matrix", "panel", "ct", "dt", "if" };
    auto triple = [&](const QString &prefix) {
        const QStringList names { prefix + QStringLiteral("_online.png"), prefix + QStringLiteral("_offline.png"),
                                  prefix + QStringLiteral("_maintenance.png") };
        for (const QString &name : names) {
            // One missing image rejects the whole set, so a station never mixes its own images
            // with the base station's. Names in sub-folders carry their folder and do not match.
            if (!available.contains(name, Qt::CaseInsensitive))
                return QStringList();
        }
        return names;
    };
    if (devType >= 0 && devType < int(sizeof(prefixes) / sizeof(prefixes[0]))) {
        const QStringList own = triple(QLatin1String(prefixes[devType]));
        if (!own.isEmpty())
            return own;
    }
    return triple(QStringLiteral("bs"));
}

bool PanoInkMask::covers(const QRectF &rect) const
{
    if (columns == 0 || rows == 0)
        return false;
    // With cells of 8, a rect from x 10 to 30 covers columns 1 to 3. Clamping keeps the bit index
    // inside the grid; a rect wholly outside leaves the first index above the last, so the loops
    // do not run and the answer is false.
    const int c0 = std::max(0, int(std::floor(rect.left() / cell)));
    const int r0 = std::max(0, int(std::floor(rect.top() / cell)));
    const int c1 = std::min(columns - 1, int(std::floor(rect.right() / cell)));
    const int r1 = std::min(rows - 1, int(std::floor(rect.bottom() / cell)));
    for (int r = r0; r <= r1; ++r) {
        for (int c = c0; c <= c1; ++c) {
            if (cells.testBit(r * columns + c))
                return true;
        }
    }
    return false;
}

// Cells count pixels of the image as passed, so it must have the scale of the rectangles later
// given to covers(). A null image or a cell below 1 yields an empty mask, which covers nothing.
PanoInkMask panoInkMask(const QImage &map, int cell)
{
    PanoInkMask mask;
    if (map.isNull() || cell < 1)
        return mask;
    const QImage grey = map.convertToFormat(QImage::Format_Grayscale8);
    mask.cell = cell;
    // Rounded up so that a partial cell at the edge is kept: 950 rows in cells of 8 give 119, not
    // 118.
    mask.columns = (grey.width() + cell - 1) / cell;
    mask.rows = (grey.height() + cell - 1) / cell;
    mask.cells.resize(mask.columns * mask.rows);
    for (int y = 0; y < grey.height(); ++y) {
        const uchar *line = grey.constScanLine(y);
        const int row = y / cell;
        for (int x = 0; x < grey.width(); ++x) {
            if (line[x] < PANO_INK_LUMA)
                mask.cells.setBit(row * mask.columns + x / cell);
        }
    }
    return mask;
}

namespace {
// Rectangles bucketed by the cells of a coarse grid they touch: the pass asks each candidate against what lies
// near it only, so a map of hundreds of stations is laid out in a few milliseconds.
class RectGrid
{
public:
    // The two extra columns and rows form a border for what lies outside the bounds: a width of
    // 1800 gives 29 + 2 = 31 columns, x = -10 falls in column 0 and x = 5000 in column 30.
    // m_buckets is sized from m_columns and m_rows, so it must stay declared after them.
    explicit RectGrid(const QRectF &bounds)
        : m_origin(bounds.topLeft())
        , m_columns(std::max(1, int(std::ceil(bounds.width() / Cell)) + 2))
        , m_rows(std::max(1, int(std::ceil(bounds.height() / Cell)) + 2))
        , m_buckets(m_columns * m_rows)
    {
    }
    void insert(const QRectF &rect)
    {
        // Returning false makes forCells go on, so the rectangle is stored in every cell it
        // touches and a later query meets it from any of them.
        forCells(rect, [&](QVector<QRectF> &bucket) {
            bucket.append(rect);
            return false;
        });
    }
    bool hits(const QRectF &rect)
    {
        return forCells(rect, [&](QVector<QRectF> &bucket) {
            for (const QRectF &r : qAsConst(bucket)) {
                if (r.intersects(rect))
                    return true;
            }
            return false;
        });
    }

private:
    static constexpr qreal Cell = 64;
    // Calls f on each bucket under rect until one call returns true. Insert and query share this
    // clamping, so two overlapping rectangles always have a bucket in common, even outside the
    // bounds.
    template<typename F> bool forCells(const QRectF &rect, F f)
    {
        auto clampCol = [&](qreal x) {
            return std::min(m_columns - 1, std::max(0, int(std::floor((x - m_origin.x()) / Cell)) + 1));
        };
        auto clampRow = [&](qreal y) {
            return std::min(m_rows - 1, std::max(0, int(std::floor((y - m_origin.y()) / Cell)) + 1));
        };
        for (int r = clampRow(rect.top()); r <= clampRow(rect.bottom()); ++r) {
            for (int c = clampCol(rect.left()); c <= clampCol(rect.right()); ++c) {
                if (f(m_buckets[r * m_columns + c]))
                    return true;
            }
        }
        return false;
    }
    QPointF m_origin;
    int m_columns;
    int m_rows;
    QVector<QVector<QRectF>> m_buckets;
};
}

QVector<QRectF> placePanoLabels(const QVector<PanoLabelSpot> &spots, const PanoInkMask &ink, const QRectF &bounds,
                                qreal gap)
{
    RectGrid taken(bounds);
    // All images go in before the first label, so an early station's label cannot cover the image
    // of a later one.
    for (const PanoLabelSpot &spot : spots)
        taken.insert(spot.image);
    QVector<QRectF> out(spots.size());
    for (int i = 0; i < spots.size(); ++i) {
        const QRectF r = spots.at(i).image;
        const qreal w = spots.at(i).label.width();
        const qreal h = spots.at(i).label.height();
        if (w <= 0 || h <= 0)
            continue;
        // For an image at (100, 100) sized 40 x 40, a label of 60 x 20 and a gap of 4, the
        // candidates start at (100, 76), (100, 144), (144, 110), (36, 110), (80, 76) and (80,
        // 144).
        const qreal midY = r.center().y() - h / 2;
        // Each candidate stands gap away from its own image, so its free room only touches it.
        const QPointF candidates[] = {
            { r.left(), r.top() - gap - h }, { r.left(), r.bottom() + gap },       { r.right() + gap, midY },
            { r.left() - gap - w, midY },    { r.right() - w, r.top() - gap - h }, { r.right() - w, r.bottom() + gap }
        };
        for (const QPointF &at : candidates) {
            const QRectF label(at, QSizeF(w, h));
            if (!bounds.contains(label))
                continue;
            // A hundredth of a pixel less, so that touching at the edge is not taken for overlapping.
            constexpr qreal Eps = 0.01;
            // Only the neighbour test uses the widened rectangle; bounds and ink are tested with
            // the bare label. Since the bare label is also what gets stored, two labels stand one
            // gap apart, not two.
            const QRectF room = label.adjusted(-gap + Eps, -gap + Eps, gap - Eps, gap - Eps);
            if (taken.hits(room))
                continue;
            if (ink.covers(label))
                continue;
            // The first fit is final and blocks later stations, so the order of spots sets their
            // priority. An entry not reached here keeps its null rectangle, and indexes match
            // those of spots.
            out[i] = label;
            taken.insert(label);
            break;
        }
    }
    return out;
}
