/*
 * Draws the placed stations over a map image, polls their status and turns it into pictures, alarm
 * marks, a bell and a list. initPanoScene fills m_stations from the model; showEvent, the
 * accessors and the status tick rebuild it when the placement revision has moved. The status tick
 * stores status and alarm in that list and sets m_alarmActive, the blink tick redraws from the
 * stored values, and the bell tick reads m_alarmActive. m_stations runs topmost first, the reverse
 * of m_shownSerials, so code that needs model order walks it backwards or reverses its result.
 * Indices into it, such as m_hovered, hold only until the next rebuild.
 */
#include "QNetMonitorDlg.h"
#include "ui_QNetMonitorDlg.h"

#include "QAppDir.h"
#include "QNetMonitorExtendDlg.h"
#include "QPanoBsEditDbDlg.h"
#include "QPanoImageCache.h"
#include "QWGraphicsPixmapItem.h"
#include "VelHalApi.h"
#include "audio/QPcmPlayer.h"
#include "common/ListTable.h"
#include "common/QCodeConvert.h"
#include "common/UiDateTime.h"
#include "history/QSiteHistory.h"
#include "settings/SettingsStore.h"

#include <QFrame>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QShowEvent>
#include <QTableWidget>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>
#include <cstring>

namespace {
// The image is the state the bell is in, hovered or not; the tooltip says what a click does.
const char *const kAlarmOnStyle
    = "QPushButton#btnAlarm {background-image: url(:/images/images/btnAlarmEn.png);border: none; }";
const char *const kAlarmOffStyle
    = "QPushButton#btnAlarm {background-image: url(:/images/images/btnAlarmDis.png);border: none; }";
// Switched on and nothing can be heard: the muted image inside a red frame.
const char *const kAlarmNoSoundStyle = "QPushButton#btnAlarm {background-image: url(:/images/images/btnAlarmDis.png);"
                                       "border: 2px solid rgb(192, 32, 32); }";
}

// The default queries capture this and read m_api when called, so a setter can replace them while
// the timers keep running. No station is placed here: the first status tick, showEvent or an
// accessor builds the scene.
QNetMonitorDlg::QNetMonitorDlg(VelHalApi *api, QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::QNetMonitorDlg)
    , m_api(api)
    , m_scene(nullptr)
    , m_images(new QPanoImageCache(this))
    , m_statusQuery([this](const QVector<QByteArray> &serials) { return m_api->getBsStatusList(serials); })
    , m_silentQuery([this](const QByteArray &serial) {
        // data() on this non-const copy detaches it, so the callee gets a writable buffer of its
        // own and cannot alter the caller's serial.
        QByteArray text = serial;
        return m_api->getBsSilentMs(text.data());
    })
    , m_clock([] { return QDateTime::currentDateTime(); })
{
    ui->setupUi(this);
    // A fixed scene rectangle does not grow with items placed outside it, so the fit scale and the
    // label layout work from the same area.
    m_scene = new QGraphicsScene(0, 0, PANO_SCENE_WIDTH, PANO_SCENE_HEIGHT, this);
    // Half the stations may blink, each changing its image five times a second: a change of image re-indexes
    // the item in a tree index, while a plain list costs nothing for a few hundred items. And one rectangle
    // around the changed items repaints faster than a region of hundreds of small ones, whose arithmetic and
    // clipping cost more than the pixels.
    m_scene->setItemIndexMethod(QGraphicsScene::NoIndex);
    ui->graphicsViewMonitor->setViewportUpdateMode(QGraphicsView::BoundingRectViewportUpdate);
    ui->graphicsViewMonitor->setScene(m_scene);
    // The view gets a function and not a value, so the key describes the scene at the moment it is
    // asked for.
    ui->graphicsViewMonitor->setPictureKey([this] { return pictureKey(); });
    ui->graphicsViewMonitor->setCursor(Qt::CrossCursor);
    // Without tracking, moves arrive only while a button is held, and eventFilter ignores those
    // for hovering: no station would be highlighted.
    ui->graphicsViewMonitor->setMouseTracking(true);
    // Station tooltips are composed when asked: the last-seen age changes all the time.
    ui->graphicsViewMonitor->viewport()->installEventFilter(this);

    connect(&m_statusTimer, &QTimer::timeout, this, &QNetMonitorDlg::on_checkStatusTimer);
    connect(&m_bellTimer, &QTimer::timeout, this, &QNetMonitorDlg::on_bellTimerout);
    connect(&m_blinkTimer, &QTimer::timeout, this, &QNetMonitorDlg::on_blinkTimer);
    connect(ui->graphicsViewMonitor, &QWGraphicsView::scaleChanged, this, &QNetMonitorDlg::viewScaleChanged);
    // Until the first status pass the stations keep the offline image that addBsItem gave them.
    m_statusTimer.start(PANO_STATUS_PERIOD_MS);
    m_bellTimer.start(PANO_BELL_PERIOD_MS);
    // A coarse timer may fire 5 % early; the blink's phases are never shorter than they are meant to be.
    m_blinkTimer.setTimerType(Qt::PreciseTimer);
    m_blinkTimer.start(PANO_BLINK_PHASE_MS);

    m_blinkPhase = false;
    m_alarmActive = false;
    // A refused image is named here, beside the buttons: the map itself shows only a placeholder.
    m_refusedLabel = new QLabel(this);
    m_refusedLabel->setObjectName(QStringLiteral("labImageRefused"));
    m_refusedLabel->setStyleSheet(QStringLiteral("QLabel#labImageRefused { color: #d01010; }"));
    m_refusedLabel->hide();
    // Placed by the button's index, so the label stays directly in front of it if the form's row
    // gains widgets; an index of -1 would append it at the end.
    ui->horizontalLayout->insertWidget(ui->horizontalLayout->indexOf(ui->btnEditDb), m_refusedLabel);
    connect(m_images, &QPanoImageCache::refusalsChanged, this, &QNetMonitorDlg::showRefusedImages);

    // Read before showAlarmSwitch, which styles the button from m_alarmEnabled.
    m_alarmEnabled = SettingsStore::shared().boolValue(QString::fromLatin1(AlarmEnabledKey), true);
    showAlarmSwitch();
    showAlarmCount(0);
}

// The timers stop first, so that no tick runs once ui is gone. Deleting ui frees only the struct
// of pointers; the widgets themselves are deleted by Qt through their parents.
QNetMonitorDlg::~QNetMonitorDlg()
{
    m_statusTimer.stop();
    m_bellTimer.stop();
    m_blinkTimer.stop();
    delete ui;
}

// Adapts a query for one serial to the list form the status pass uses. It gives exactly one answer
// per serial in the same order, because answers are matched to stations by index.
void QNetMonitorDlg::setStatusQuery(StatusQuery query)
{
    m_statusQuery = [query](const QVector<QByteArray> &serials) {
        QVector<int> out;
        out.reserve(serials.size());
        for (const QByteArray &serial : serials) {
            QByteArray text = serial;
            out << query(text.data());
        }
        return out;
    };
}

// The query must answer in the order of the serials it is given. A short answer is accepted: with
// 5 serials and 3 answers, the last two stations count as status 0.
void QNetMonitorDlg::setStatusListQuery(StatusListQuery query)
{
    m_statusQuery = std::move(query);
}

void QNetMonitorDlg::setSilentQuery(SilentQuery query)
{
    m_silentQuery = std::move(query);
}

// The clock stamps the start of alarms and is the point from which the last report is counted
// back, so both follow a replaced clock.
void QNetMonitorDlg::setClock(Clock clock)
{
    m_clock = std::move(clock);
}

// Takes ownership of the player. One set before the first ring keeps on_bellTimerout from opening
// its own; a null player lets it do so at the next ring.
void QNetMonitorDlg::setBellPlayer(QPcmPlayer *player)
{
    m_bellPlayer.reset(player);
}

QPixmap QNetMonitorDlg::loadImage(const QString &path, PanoImageBound::Kind kind)
{
    // Image names may be typed as sub-paths with "\"; on this platform the separator may differ.
    return m_images->pixmap(QAppDir::toNative(path), kind);
}

// Collects the refusals of the map first and then of the stations, topmost first. Equal texts are
// listed once, so 40 stations sharing one refused image add a single entry.
QStringList QNetMonitorDlg::refusedImages() const
{
    QStringList out;
    auto add = [&](const QString &path) {
        const QString why = m_images->refusal(path);
        if (!why.isEmpty() && !out.contains(why))
            out << why;
    };
    add(m_mapPath);
    for (const ShownStation &s : m_stations) {
        for (const QString &path : s.imagePaths)
            add(path);
    }
    return out;
}

void QNetMonitorDlg::showRefusedImages()
{
    const QStringList refused = refusedImages();
    if (refused.isEmpty()) {
        m_refusedLabel->hide();
        m_refusedLabel->clear();
        return;
    }
    // The number counts all the refusals, the named one included: with three, the label names the
    // first and says 3, and the tooltip lists them one to a line.
    m_refusedLabel->setText(refused.size() == 1 ? refused.first()
                                                : tr("%1 等 %2 张图片未加载").arg(refused.first()).arg(refused.size()));
    m_refusedLabel->setToolTip(refused.join(QLatin1Char('\n')));
    m_refusedLabel->show();
}

// The scene mirrors the placements: building it on first sight leaves what a caller observes unchanged.
QGraphicsScene *QNetMonitorDlg::scene() const
{
    const_cast<QNetMonitorDlg *>(this)->rebuildIfPlacementsChanged();
    return m_scene;
}

QStringList QNetMonitorDlg::shownSerials() const
{
    // Brought up to date first, so a caller sees the current placements and not those of the last
    // tick.
    const_cast<QNetMonitorDlg *>(this)->rebuildIfPlacementsChanged();
    return m_shownSerials;
}

void QNetMonitorDlg::showEvent(QShowEvent *event)
{
    rebuildIfPlacementsChanged();
    QWidget::showEvent(event);
}

// Throws the whole scene away and builds it again from the model. The order matters: clear()
// deletes the items, so every pointer and index into them is dropped before anything new is read.
void QNetMonitorDlg::initPanoScene()
{
    m_sceneBuilt = true;
    // Part of pictureKey: a rebuilt scene gets a new key even if it shows the same images.
    ++m_sceneBuilds;
    m_images->nextRound();
    m_scene->clear();
    m_mapItem = nullptr;
    m_stations.clear();
    m_hovered = -1;
    // Noted before the placements are read, so a change made during the reading still differs from
    // it and causes another rebuild.
    m_placementRevision = m_api->getPanoRevision();
    m_shownSerials = m_api->getPanoAllBsSrial();

    m_mapPath = QAppDir::toNative(m_api->getPanoBsMapBackgroundPath());
    auto *map = new QGraphicsPixmapItem(loadImage(m_mapPath, PanoImageBound::Kind::Map));
    map->setPos(0, 0);
    // Drawn once per zoom at screen size and copied under every repaint, rather than scaled each time.
    map->setCacheMode(QGraphicsItem::DeviceCoordinateCache);
    m_scene->addItem(map);
    m_mapItem = map;
    // Worked out once per build and kept, because layoutLabels needs it again at each change of
    // scale while the map stays the same.
    m_ink = panoInkMask(map->pixmap().toImage());

    m_stations.reserve(m_shownSerials.size());
    for (const QString &serial : qAsConst(m_shownSerials)) {
        ShownStation s;
        s.item = addBsItem(serial, m_api->getPanoBsRx(serial), m_api->getPanoBsRy(serial),
                           m_api->getPanoBsWidth(serial), m_api->getPanoBsHeight(serial),
                           m_api->getPanoBsOfflineImagePath(serial), m_api->getPanoBsName(serial));
        s.serial = serial;
        s.local = localText(serial);
        // The look-ups go by the converted text; the log and the status memory by the item's own serial,
        // which stays distinct and readable where the conversion loses characters.
        s.key = QString::fromLocal8Bit(s.local);
        s.imagePaths[int(PanoImage::Online)] = QAppDir::toNative(m_api->getPanoBsOnlineImagePath(s.key));
        s.imagePaths[int(PanoImage::Offline)] = QAppDir::toNative(m_api->getPanoBsOfflineImagePath(s.key));
        s.imagePaths[int(PanoImage::Maintenance)] = QAppDir::toNative(m_api->getPanoBsMaintenanceImagePath(s.key));
        s.useStatus = m_api->getPanoUseStatus(s.key);
        s.name = m_api->getPanoBsName(serial);
        m_stations.append(s);
    }
    // A station taken off the map no longer alarms.
    for (auto it = m_alarmSince.begin(); it != m_alarmSince.end();) {
        // A station that is still placed keeps its start time, so moving it on the map does not
        // make its alarm look new.
        if (m_shownSerials.contains(it.key()))
            ++it;
        else
            it = m_alarmSince.erase(it);
    }
    // Topmost first: the stations in reverse model order.
    std::reverse(m_stations.begin(), m_stations.end());
    // Must follow the reversal, since layoutLabels walks m_stations backwards to get model order,
    // and needs m_ink from above.
    layoutLabels();
    showRefusedImages();
}

// Creates one station's item at x, y, which layoutLabels takes as the top left corner of its
// image. The serial stored in the item's data is how stationAt and the tooltip tell a station from
// the map.
QWGraphicsPixmapItem *QNetMonitorDlg::addBsItem(const QString &serial, int x, int y, int width, int height,
                                                const QString &imagePath, const QString &name)
{
    // The image is shown at its own pixel size; the stored width and height do not scale it.
    Q_UNUSED(width)
    Q_UNUSED(height)
    auto *item = new QWGraphicsPixmapItem(loadImage(imagePath, PanoImageBound::Kind::Station));
    item->setPos(x, y);
    item->setLabel(name, 0, 0);
    item->setLabelViewScale(m_viewScale);
    item->setData(PANO_ITEM_SERIAL_KEY, serial);
    // The scene owns the item from here on, and an item added later lies above earlier ones. That
    // is why the reversed list in initPanoScene is topmost first.
    m_scene->addItem(item);
    return item;
}

// Cheap enough for every tick and accessor: without a change it only compares the revision. After
// a rebuild, earlier item pointers and station indices are invalid.
void QNetMonitorDlg::rebuildIfPlacementsChanged()
{
    if (!m_sceneBuilt || m_api->getPanoRevision() != m_placementRevision)
        initPanoScene();
}

// One status pass: asks for all stations at once, stores status and alarm for each, then brings
// the pictures, the count, the open list and the open details up to date. The rebuild comes before
// the serials are collected, so the answers belong to the stations now in m_stations.
void QNetMonitorDlg::on_checkStatusTimer()
{
    m_images->nextRound();
    rebuildIfPlacementsChanged();

    // Worked out afresh in each pass; one alarming station is enough to set it, and it drives both
    // the blinking and the bell.
    m_alarmActive = false;
    int alarming = 0;
    // Read from the clock at the first new alarm only, so all alarms found in one pass share the
    // same start and alarmingStations keeps them in map order.
    QDateTime now;
    QVector<QByteArray> serials;
    serials.reserve(m_stations.size());
    for (const ShownStation &s : qAsConst(m_stations))
        serials << s.local;
    const QVector<int> status = m_statusQuery(serials);
    for (int i = 0; i < m_stations.size(); ++i) {
        ShownStation &s = m_stations[i];
        const int st = i < status.size() ? status.at(i) : 0;
        s.status = st;
        // A station with status 1 is judged with use status 0, so a maintenance mark does not
        // change its picture while it is online. showStations applies the same rule; if the two
        // differed, picture and alarm would disagree.
        const int useStatus = st == 1 ? 0 : s.useStatus;
        const PanoImageChoice choice = choosePanoImage(st, useStatus, m_blinkPhase);
        s.alarm = choice.alarm;
        if (choice.alarm) {
            m_alarmActive = true;
            ++alarming;
            // The start is written once and kept while the alarm lasts. An alarm from 10:00 that
            // clears at 10:05 and returns at 10:20 is listed with 10:20, because clearing removes
            // the entry.
            if (!m_alarmSince.contains(s.serial)) {
                if (!now.isValid())
                    now = m_clock();
                m_alarmSince.insert(s.serial, now);
            }
        } else if (!m_alarmSince.isEmpty()) {
            m_alarmSince.remove(s.serial);
        }
        logBsStatusChange(s.serial, st);
    }
    showStations();
    showAlarmCount(alarming);
    if (m_alarmPopup && m_alarmPopup->isVisible())
        fillAlarmList();
    // An empty serial means the station has left the map since the details were opened, so the
    // dialog closes instead of showing old facts.
    if (m_details && m_details->isVisible()) {
        const PanoStationDetails details = stationDetails(m_details->serial());
        if (details.serial.isEmpty())
            m_details->close();
        else
            m_details->setDetails(details);
    }
}

// Flips the phase without asking for any status, so a full blink takes two ticks. The phase also
// turns while nothing alarms; a new alarm joins it wherever it stands.
void QNetMonitorDlg::on_blinkTimer()
{
    m_blinkPhase = !m_blinkPhase;
    // Only an alarming station's picture follows the phase; before the first status tick none is.
    if (m_alarmActive)
        showStations();
}

// Chooses each picture from the status stored by the last pass and the current blink phase, so
// both timers can call it. The halo comes from the stored alarm flag and does not blink.
void QNetMonitorDlg::showStations()
{
    for (ShownStation &s : m_stations) {
        const int useStatus = s.status == 1 ? 0 : s.useStatus;
        const PanoImageChoice choice = choosePanoImage(s.status, useStatus, m_blinkPhase);
        // The decoded image is shared through the cache; only an item whose picture changed is repainted.
        const QPixmap pixmap = choice.image == PanoImage::OfflineDimmed
            ? m_images->dimmedPixmap(s.imagePaths[int(PanoImage::Offline)], PANO_DIMMED_OPACITY)
            : m_images->pixmap(s.imagePaths[int(choice.image)]);
        const QPixmap &shown = s.item->pixmap();
        // Copies of one pixmap share a cacheKey, so equal keys mean the same picture without
        // comparing pixels.
        if (pixmap.cacheKey() != shown.cacheKey() || pixmap.isNull() != shown.isNull())
            s.item->setPixmap(pixmap);
        s.item->setAlarm(s.alarm);
    }
}

// Finds a place for each name again, whenever the scene is built or the scale changes. Names keep
// their size on the screen, so in map pixels they grow as the map shrinks: at scale 0.5 a name 60
// pixels wide takes up 120 map pixels and the gap of 2 becomes 4.
void QNetMonitorDlg::layoutLabels()
{
    // The divisions below need a positive scale; 1 stands in until the view has reported one.
    const qreal scale = m_viewScale > 0 ? m_viewScale : 1;
    // Screen pixels kept free around each name, and the halo's reach, in map pixels at this scale.
    const qreal gap = 2 / scale;
    const qreal halo = QWGraphicsPixmapItem::HaloExtent / scale;
    QVector<PanoLabelSpot> spots;
    spots.reserve(m_stations.size());
    // Model order: the first placed station keeps the first choice of place.
    for (int i = m_stations.size() - 1; i >= 0; --i) {
        const QWGraphicsPixmapItem *item = m_stations.at(i).item;
        const QRectF image(item->pos(), QSizeF(item->pixmap().size()));
        // A station without a name still gets a spot, with an empty size, so that spots and
        // stations stay matched by index.
        const QSizeF label = item->label().isEmpty() ? QSizeF() : item->labelScreenSize() / scale;
        // The halo counts as part of the image, so that a name is laid out with room for it even
        // while the station is not alarming.
        spots.append({ image.adjusted(-halo, -halo, halo, halo), label });
    }
    const QVector<QRectF> placed = placePanoLabels(spots, m_ink, m_scene->sceneRect(), gap);
    for (int k = 0; k < placed.size(); ++k) {
        // Undoes the backward walk above: with 3 stations, spot 0 belongs to index 2, the first
        // one in the model.
        QWGraphicsPixmapItem *item = m_stations.at(m_stations.size() - 1 - k).item;
        // The rectangle is in map coordinates and the label's position is relative to its station.
        // A bottom left corner at (130, 90) for a station at (100, 100) gives (30, -10).
        const QRectF &rect = placed.at(k);
        item->setLabelShown(!rect.isNull());
        // A name that fits nowhere shows above its station while the pointer is there.
        item->setLabelPos(rect.isNull() ? QPointF(0, -halo) : rect.bottomLeft() - item->pos());
    }
    // Part of pictureKey, so that names moved by a new layout change the key.
    ++m_labelLayouts;
}

void QNetMonitorDlg::viewScaleChanged(qreal scale)
{
    // Compared exactly: a repeated scale saves a layout of all the names, and any real change,
    // however small, goes through.
    if (scale == m_viewScale)
        return;
    m_viewScale = scale;
    for (const ShownStation &station : qAsConst(m_stations))
        station.item->setLabelViewScale(scale);
    layoutLabels();
}

// Returns an index into m_stations, or -1 when no station is there. The view lists the items
// topmost first, so of overlapping stations the upper one wins; the map has no serial and is
// passed over.
int QNetMonitorDlg::stationAt(const QPoint &viewportPos) const
{
    for (QGraphicsItem *item : ui->graphicsViewMonitor->items(viewportPos)) {
        if (item->data(PANO_ITEM_SERIAL_KEY).toString().isEmpty())
            continue;
        for (int i = 0; i < m_stations.size(); ++i) {
            if (m_stations.at(i).item == item)
                return i;
        }
    }
    return -1;
}

// Moves the highlight to the given index, -1 meaning none. The index must come from the current
// m_stations. A rebuild sets m_hovered to -1, so the highlight returns only with the next mouse
// move.
void QNetMonitorDlg::setHoveredStation(int index)
{
    if (index == m_hovered)
        return;
    if (m_hovered >= 0 && m_hovered < m_stations.size())
        m_stations.at(m_hovered).item->setHovered(false);
    m_hovered = index;
    if (index >= 0)
        m_stations.at(index).item->setHovered(true);
}

// Gathers the facts for the details dialog. Status and use come from the stored station, while the
// configuration and the time since the last report are asked for now. An unknown serial gives a
// result with an empty serial, which the callers test for.
PanoStationDetails QNetMonitorDlg::stationDetails(const QString &serial) const
{
    PanoStationDetails d;
    for (const ShownStation &s : m_stations) {
        if (s.serial != serial)
            continue;
        d.serial = s.serial;
        d.name = s.name;
        QByteArray local = s.local;
        // A null configuration is a normal case: the type then reads as not reported and the
        // station is marked as not configurable.
        const PBS_CONFIG cfg = m_api->getBsConfig(local.data());
        d.configurable = cfg != nullptr;
        d.type = cfg ? panoDeviceTypeName(cfg->DevType) : QCoreApplication::translate("NetMonitor", "未上报");
        d.online = s.status == 1;
        d.state = d.online ? QCoreApplication::translate("NetMonitor", "在线")
                           : QCoreApplication::translate("NetMonitor", "离线");
        const qint64 silent = m_silentQuery(s.local);
        // The time of the last report, counted back from the clock: 90000 ms of silence at
        // 12:00:00 gives 11:58:30. For a negative silence this text is not used, and the last
        // report is described in words alone.
        const QString at = UiDateTime::dateTimeText(m_clock().addMSecs(-silent));
        d.lastReport = silent < 0 ? panoLastSeenText(silent) : tr("%1（%2）").arg(at, panoLastSeenText(silent));
        // Taken from the stored use status directly, so unlike the picture it shows maintenance
        // for an online station too.
        d.underMaintenance = s.useStatus == PANO_DEV_USE_MAINTENANCE;
        d.use = d.underMaintenance ? QCoreApplication::translate("NetMonitor", "维护中")
                                   : QCoreApplication::translate("NetMonitor", "正常使用");
        break;
    }
    return d;
}

// Shows the details of a station, or returns false if it is not on the map. An existing dialog is
// filled again and brought to the front, so opening another station replaces what it shows.
bool QNetMonitorDlg::openStationDetails(const QString &serial)
{
    const PanoStationDetails details = stationDetails(serial);
    if (details.serial.isEmpty())
        return false;
    // The connections are made only together with the dialog; made at each opening, they would
    // deliver one click several times.
    if (!m_details) {
        m_details = new QPanoStationDetailsDlg(this);
        connect(m_details, &QPanoStationDetailsDlg::configureRequested, this,
                &QNetMonitorDlg::configureStationRequested);
        connect(m_details, &QPanoStationDetailsDlg::showInDeviceListRequested, this,
                &QNetMonitorDlg::showStationInDeviceListRequested);
        connect(m_details, &QPanoStationDetailsDlg::maintenanceRequested, this, &QNetMonitorDlg::setMaintenance);
    }
    m_details->setDetails(details);
    m_details->show();
    m_details->raise();
    m_details->activateWindow();
    return true;
}

// Rebuilds first, so a station placed since the last tick is found, then centres the view on it
// and opens its details. Returns false, with the view unmoved, if the station is not placed.
bool QNetMonitorDlg::showStation(const QString &serial)
{
    rebuildIfPlacementsChanged();
    for (const ShownStation &station : qAsConst(m_stations)) {
        if (station.serial == serial && station.item) {
            ui->graphicsViewMonitor->centerOn(station.item->sceneBoundingRect().center());
            return openStationDetails(serial);
        }
    }
    return false;
}

// Saves the new use status first and changes the stored station only if that worked, so after a
// failure the map still shows what it showed before.
void QNetMonitorDlg::setMaintenance(const QString &serial, bool underMaintenance)
{
    // Lives until the method returns, so the change below is made inside this scope.
    const QSiteHistory::SourceScope source(m_api->history(), tr("联网管理"));
    const PANO_DEV_DB_USE_STATUS_TYPE use = underMaintenance ? PANO_DEV_USE_MAINTENANCE : PANO_DEV_USE_NORMAL;
    if (m_api->ChangePanoUseStatus(serial, use) != 0) {
        QWidget *over = m_details ? static_cast<QWidget *>(m_details) : this;
        QMessageBox::warning(over, tr("警告"), tr("基站 %1 的使用状态无法保存：全景图数据库无法写入。").arg(serial));
        return;
    }
    // Shown at once, without waiting for the next tick.
    for (ShownStation &s : m_stations) {
        if (s.serial == serial)
            s.useStatus = use;
    }
    // A full pass, because the use status can change the picture, the alarm, the bell, the list
    // and the open details together. If saving moved the revision, the pass also rebuilds the
    // scene from the model.
    on_checkStatusTimer();
}

// Sums up what the scene shows in a list of numbers, so two pictures can be compared without
// drawing them. New visible state has to be added here, or two different pictures would have equal
// keys.
QVector<qint64> QNetMonitorDlg::pictureKey() const
{
    // The items' positions and labels are set when the scene is built and the labels' size follows the
    // view's scale; between rebuilds only the images change.
    qint64 labelScale = 0;
    static_assert(sizeof(labelScale) == sizeof(m_viewScale), "a scale fits in 64 bits");
    // The bits are copied and not converted: as whole numbers, the scales 0.51 and 0.52 would both
    // become 0.
    std::memcpy(&labelScale, &m_viewScale, sizeof(labelScale));
    QVector<qint64> key;
    // Five numbers at the front, one per station, one per 64 halos and one for a last partial
    // group: 130 stations reserve 130 + 2 + 6 = 138 and fill just that.
    key.reserve(m_stations.size() + m_stations.size() / 64 + 6);
    key << m_sceneBuilds << labelScale << m_labelLayouts << m_hovered
        << (m_mapItem ? m_mapItem->pixmap().cacheKey() : 0);
    // The halos, 64 stations to a number.
    quint64 halos = 0;
    for (int i = 0; i < m_stations.size(); ++i) {
        const ShownStation &s = m_stations.at(i);
        key << s.item->pixmap().cacheKey();
        // The one must be 64 bits wide, since it is shifted by up to 63 places.
        if (s.alarm)
            halos |= quint64(1) << (i % 64);
        // Written when a group is full or the stations end: with 70 stations, the first number
        // holds indices 0 to 63 and the second 64 to 69 in its lowest six bits.
        if (i % 64 == 63 || i == m_stations.size() - 1) {
            key << qint64(halos);
            halos = 0;
        }
    }
    return key;
}

// Lists the stations that have an entry in m_alarmSince, longest alarm first. With A and B
// starting at 10:00 and C at 09:50, the order is C, A, B if A comes before B in the model.
QList<QNetMonitorDlg::AlarmingStation> QNetMonitorDlg::alarmingStations() const
{
    QList<AlarmingStation> out;
    for (const ShownStation &s : m_stations) {
        const auto since = m_alarmSince.constFind(s.serial);
        if (since != m_alarmSince.constEnd())
            out.append({ s.serial, s.name, *since });
    }
    // Equal starts keep the map's order, bottom-most station first.
    std::reverse(out.begin(), out.end());
    // Has to be the stable sort: a plain one could swap equal starts from one refresh to the next.
    std::stable_sort(out.begin(), out.end(),
                     [](const AlarmingStation &a, const AlarmingStation &b) { return a.since < b.since; });
    return out;
}

// Composes the text from the stored status and a silence asked for now. An unknown serial gives an
// empty text, on which eventFilter hides the tooltip.
QString QNetMonitorDlg::stationToolTip(const QString &serial) const
{
    for (const ShownStation &s : m_stations) {
        if (s.serial != serial)
            continue;
        PanoStationFacts facts;
        facts.name = s.name;
        facts.serial = s.serial;
        facts.status = s.status;
        facts.silentMs = m_silentQuery(s.local);
        facts.useStatus = s.useStatus;
        return panoStationToolTip(facts);
    }
    return QString();
}

// Watches the view's viewport. Moves and leaving are only observed and still reach the view, which
// needs them for panning; a double click on a station and tooltip requests are consumed here.
bool QNetMonitorDlg::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->graphicsViewMonitor->viewport()) {
        switch (event->type()) {
        case QEvent::MouseMove: {
            const auto *mouse = static_cast<QMouseEvent *>(event);
            // While panning the pointer stays over whatever station it was on.
            if (mouse->buttons() == Qt::NoButton)
                setHoveredStation(stationAt(mouse->pos()));
            break;
        }
        case QEvent::Leave:
            setHoveredStation(-1);
            break;
        case QEvent::MouseButtonDblClick: {
            const auto *mouse = static_cast<QMouseEvent *>(event);
            // Only the left button opens details; any other double click, or one beside the
            // stations, passes on to the view.
            const int at = mouse->button() == Qt::LeftButton ? stationAt(mouse->pos()) : -1;
            if (at >= 0) {
                openStationDetails(m_stations.at(at).serial);
                return true;
            }
            break;
        }
        default:
            break;
        }
    }
    if (watched == ui->graphicsViewMonitor->viewport() && event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        QString text;
        // The topmost station under the pointer; its name label counts as the station.
        for (QGraphicsItem *item : ui->graphicsViewMonitor->items(help->pos())) {
            const QString serial = item->data(PANO_ITEM_SERIAL_KEY).toString();
            if (!serial.isEmpty()) {
                text = stationToolTip(serial);
                break;
            }
        }
        if (text.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), text, ui->graphicsViewMonitor->viewport());
        // Consumed even with no station under the pointer, so the view does not go on to show a
        // tooltip of its own.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void QNetMonitorDlg::showAlarmCount(int count)
{
    // The count comes with every status pass; leaving early avoids styling the button again when
    // nothing changed.
    if (count == m_shownAlarmCount)
        return;
    m_shownAlarmCount = count;
    ui->btnAlarmList->setText(QString::number(count));
    ui->btnAlarmList->setStyleSheet(
        count > 0 ? QStringLiteral("QPushButton#btnAlarmList { color: #d01010; font-weight: bold; }") : QString());
    ui->btnAlarmList->setToolTip(count > 0 ? tr("%1 个基站告警中，点击查看列表").arg(count) : tr("没有告警中的基站"));
}

// Builds the popup at the first click and reuses it. It is filled at each opening because the
// status pass refreshes the list only while it is visible.
void QNetMonitorDlg::on_btnAlarmList_clicked()
{
    if (!m_alarmPopup) {
        m_alarmPopup = new QFrame(this, Qt::Popup);
        m_alarmPopup->setObjectName(QStringLiteral("alarmListPopup"));
        m_alarmPopup->setFrameShape(QFrame::StyledPanel);
        auto *layout = new QVBoxLayout(m_alarmPopup);
        layout->setContentsMargins(2, 2, 2, 2);
        m_alarmTable = new QTableWidget(m_alarmPopup);
        m_alarmTable->setObjectName(QStringLiteral("alarmListTable"));
        styleListTable(m_alarmTable, { tr("名字"), tr("序列号"), tr("告警开始") });
        m_alarmTable->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
        layout->addWidget(m_alarmTable);
    }
    fillAlarmList();
    m_alarmPopup->resize(m_alarmPopup->sizeHint().expandedTo(QSize(480, 200)));
    // A popup is a window of its own, so the point below the button is converted to screen
    // coordinates.
    m_alarmPopup->move(ui->btnAlarmList->mapToGlobal(QPoint(0, ui->btnAlarmList->height())));
    m_alarmPopup->show();
}

void QNetMonitorDlg::fillAlarmList()
{
    const QList<AlarmingStation> stations = alarmingStations();
    // Dropping all rows deletes their items, which the table owns, so no text of an earlier list
    // remains.
    m_alarmTable->setRowCount(0);
    if (stations.isEmpty()) {
        m_alarmTable->setRowCount(1);
        auto *item = new QTableWidgetItem(tr("没有告警中的基站"));
        m_alarmTable->setItem(0, 0, item);
        m_alarmTable->setSpan(0, 0, 1, 3);
        return;
    }
    // The empty message merges the three cells of row 0; a station in that row needs them apart.
    m_alarmTable->clearSpans();
    m_alarmTable->setRowCount(stations.size());
    for (int row = 0; row < stations.size(); ++row) {
        const AlarmingStation &a = stations.at(row);
        const QStringList texts { a.name, a.serial, UiDateTime::dateTimeText(a.since) };
        for (int c = 0; c < texts.size(); ++c)
            m_alarmTable->setItem(row, c, new QTableWidgetItem(texts.at(c)));
    }
}

// Called for each station in each pass. recordBsStatus gives an empty line when there is nothing
// to log, judging by m_statusMemory, which is kept across rebuilds of the scene.
void QNetMonitorDlg::logBsStatusChange(const QString &serial, int status)
{
    const QString line = recordBsStatus(m_statusMemory, serial, status);
    if (!line.isEmpty())
        m_api->log(LOG_LEVEL_INFO, line);
}

// Each tick decides anew from the switch and m_alarmActive, so a click on the switch or the end of
// an alarm reaches the bell at the next bell tick, not at once.
void QNetMonitorDlg::on_bellTimerout()
{
    switch (bellAction(m_alarmEnabled, m_alarmActive)) {
    case BellAction::Reset:
        // Nothing to stop before the first ring.
        if (m_bellPlayer)
            m_bellPlayer->reset();
        break;
    case BellAction::Restart:
        // The sound file and the audio device are opened at the first ring, not at start-up.
        if (!m_bellPlayer)
            m_bellPlayer.reset(new QPcmPlayer(QAppDir::filePath(QStringLiteral("\\panorama\\dong.snd"))));
        if (!m_bellPlayer->canSound() && m_noSoundReason.isEmpty()) {
            // Said once: the bell keeps trying (a device may come), the bar and the button keep saying it.
            m_noSoundReason = m_bellPlayer->hasFile()
                ? tr("声音输出无法启动（没有可用的音频输出设备）")
                : tr("告警声音文件无法打开：%1").arg(QAppDir::filePath(QStringLiteral("\\panorama\\dong.snd")));
            showAlarmSwitch();
            emit soundOutputUnavailable(m_noSoundReason);
        }
        m_bellPlayer->reset();
        m_bellPlayer->start();
        break;
    case BellAction::None:
        break;
    }
}

void QNetMonitorDlg::on_btnAlarm_clicked()
{
    m_alarmEnabled = !m_alarmEnabled;
    // Stored at once, so the choice holds for the next start; the constructor is where it is read
    // back.
    SettingsStore::shared().setValue(QString::fromLatin1(AlarmEnabledKey), m_alarmEnabled);
    showAlarmSwitch();
}

void QNetMonitorDlg::showAlarmSwitch()
{
    // The missing sound matters only while the bell is on: switched off, the button looks and
    // reads as plainly off.
    const bool noSound = m_alarmEnabled && !m_noSoundReason.isEmpty();
    ui->btnAlarm->setStyleSheet(QString::fromLatin1(noSound              ? kAlarmNoSoundStyle
                                                        : m_alarmEnabled ? kAlarmOnStyle
                                                                         : kAlarmOffStyle));
    ui->btnAlarm->setToolTip(noSound ? tr("告警声音已开启，但没有声音输出：%1。点击关闭").arg(m_noSoundReason)
                                 : m_alarmEnabled ? tr("告警声音已开启，点击关闭")
                                                  : tr("告警声音已关闭，点击开启"));
}

void QNetMonitorDlg::on_btnExtend_clicked()
{
    // The enlarged window has a monitor of its own, whose signals are passed on as this one's, so
    // receivers connected here need not know about it.
    auto *window = new QNetMonitorExtendDlg(m_api, this);
    // A station acted on in the enlarged window is answered by the same pages.
    connect(window->monitor(), &QNetMonitorDlg::configureStationRequested, this,
            &QNetMonitorDlg::configureStationRequested);
    connect(window->monitor(), &QNetMonitorDlg::showStationInDeviceListRequested, this,
            &QNetMonitorDlg::showStationInDeviceListRequested);
    window->show();
}

void QNetMonitorDlg::on_btnEditDb_clicked()
{
    {
        // The inner block destroys the editor before the scene is rebuilt. While exec() runs,
        // events are still handled, so the status, blink and bell timers go on.
        QPanoBsEditDbDlg editor(m_api, nullptr);
        editor.exec();
    }
    // Rebuilt without asking whether the revision has moved.
    initPanoScene();
}

void QNetMonitorDlg::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    QWGraphicsView *view = ui->graphicsViewMonitor;
    // A changed scale comes back through viewScaleChanged, which lays out the names again.
    view->setFitScale(fitScale(view->size(), m_scene->sceneRect()));
}
