#pragma once

// Decisions of the network monitor, kept free of timers, widgets and the facade so that they can be
// checked case by case.

#include <QBitArray>
#include <QHash>
#include <QImage>
#include <QList>
#include <QPair>
#include <QRectF>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <QVector>

// The scene is fixed at map pixels 1800 x 950, whatever the map image's own size.
constexpr int PANO_SCENE_WIDTH = 1800;
constexpr int PANO_SCENE_HEIGHT = 950;
// Item data key under which a station item carries its serial; the map item carries none.
constexpr int PANO_ITEM_SERIAL_KEY = 256;
constexpr int PANO_STATUS_PERIOD_MS = 200;
constexpr int PANO_BELL_PERIOD_MS = 1000;
// How long each phase of an offline station's blink lasts: a full blink takes a second, slow enough to be read
// as a warning rather than a flicker, and the status tick does not drive it.
constexpr int PANO_BLINK_PHASE_MS = 500;

// OfflineDimmed is the offline image drawn faded: the blink's second phase, so that an offline station never
// shows the online image.
enum class PanoImage { Online, Offline, Maintenance, OfflineDimmed };

struct PanoImageChoice
{
    PanoImage image;
    // The station counts towards the alarm: offline and not under maintenance.
    bool alarm;
};

// Which image a station shows at one status tick. status: 1 online, anything else offline;
// useStatus: 2 under maintenance. An offline station in use alternates its offline image and the dimmed copy
// of it with the blink phase.
PanoImageChoice choosePanoImage(int status, int useStatus, bool blinkPhase);

enum class BellAction {
    None, // a ring already playing runs to its end
    Reset, // stop and rewind
    Restart, // rewind and play again from the start
};

BellAction bellAction(bool alarmEnabled, bool alarmActive);

// Keyed by serial: the monitor records every station at every tick.
using BsStatusMemory = QHash<QString, int>;

// Remembers a station's status; returns the log text to write on a first sighting or a change,
// an empty string when nothing is to be logged (empty serial, same status as last time).
QString recordBsStatus(BsStatusMemory &memory, const QString &serial, int status);

// Uniform scale that fits the scene rectangle into a view of the given size (the smaller ratio),
// computed in single precision.
qreal fitScale(const QSize &view, const QRectF &sceneRect);

// The file name an image field of the placement form shows for a full image path: the part after the last
// "\" (the installed layout's separator) or the platform's own separator.
QString panoImageFileName(const QString &fullPath);

// The text of the placement list's maintenance column for a use status.
QString panoUseStatusText(int useStatus);

// How long ago a station was last heard, for the station's tooltip: "刚刚", "5秒前", "3分钟前", "2小时前",
// "1天前"; "未上报" for a station the registry does not hold (silentMs < 0).
QString panoLastSeenText(qint64 silentMs);

// What the tooltip of a station on the map says.
struct PanoStationFacts
{
    QString name;
    QString serial;
    int status = 0; // 1 online
    qint64 silentMs = -1; // -1: not registered
    int useStatus = 0;
};
QString panoStationToolTip(const PanoStationFacts &facts);

// The opacity of the dimmed offline image: faint enough to read as a blink, visible enough to find the
// station on the map.
constexpr qreal PANO_DIMMED_OPACITY = 0.35;

// The full path of an image name of the placement form (a file, or "folder\\file", in the panorama image
// folder), as the monitor opens it.
QString panoImageFilePath(const QString &name);

// The image files in the panorama image folder and its sub-folders, as names the placement form takes
// ("site\\on.png"), sorted; at most PANO_IMAGE_LIST_MAX of them, so a folder filled by mistake cannot
// stall the form.
constexpr int PANO_IMAGE_LIST_MAX = 500;
QStringList panoImageNames(const QString &imageDir);

// The name of a device type (a DEV_TYPE value) as the pages show it; "未知设备" outside the known ones.
QString panoDeviceTypeName(int devType);

// The three image names (online, offline, maintenance) a new placement of a device of this type starts with:
// "<type>_online.png" and its siblings when the image folder has all three (available holds its names), else
// the base station's images, else nothing.
QStringList panoTypeImageNames(int devType, const QStringList &available);

// Where the map has writing of its own (room names), as a coarse grid of cells: a cell counts when it holds a
// pixel darker than PANO_INK_LUMA. Station labels are kept off these cells.
constexpr int PANO_INK_CELL = 8;
constexpr int PANO_INK_LUMA = 110;
struct PanoInkMask
{
    int cell = PANO_INK_CELL;
    int columns = 0;
    int rows = 0;
    QBitArray cells;
    // Whether any cell under rect (map pixels) holds ink.
    bool covers(const QRectF &rect) const;
};
PanoInkMask panoInkMask(const QImage &map, int cell = PANO_INK_CELL);

// One station for the label pass: its image's rectangle and its label's size, both in map pixels.
struct PanoLabelSpot
{
    QRectF image;
    QSizeF label;
};

// Places every station's label beside its own image where it overlaps no other label, no station image, no
// ink of the map and stays within bounds, trying above, below, right and left of the image in that order; the
// stations are placed in the order given. gap (map pixels) is kept free around each label. A label that fits
// nowhere gets a null rectangle: it is shown only while the pointer is on its station.
QVector<QRectF> placePanoLabels(const QVector<PanoLabelSpot> &spots, const PanoInkMask &ink, const QRectF &bounds,
                                qreal gap);
