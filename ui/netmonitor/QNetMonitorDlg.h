#pragma once

#include "NetMonitorLogic.h"
#include "QPanoStationDetailsDlg.h"
#include "panorama/PanoImageBound.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QStringList>
#include <QTimer>
#include <QVector>
#include <QWidget>
#include <functional>
#include <memory>

class VelHalApi;
class QFrame;
class QLabel;
class QGraphicsPixmapItem;
class QGraphicsScene;
class QTableWidget;
class QPcmPlayer;
class QPanoImageCache;
class QWGraphicsPixmapItem;

namespace Ui {
class QNetMonitorDlg;
}

// The panorama monitor: one image per placed base station, chosen every 200 ms from the station's state
// (online, offline, under maintenance); an offline station in use blinks, 500 ms a phase, inside a red halo
// that stays in both phases, with its name in red. Names are placed where they cover no other name, station
// or writing of the map, or shown only while the pointer is on their station. A double click on a station
// opens its details and what can be done with it. And a bell that rings once a second while the alarm is
// switched on (the default) and a station in normal use is offline; when nothing can be heard the bell shows so
// and says why. Beside the bell, the number of stations alarming and,
// on click, the list of them. Each station's tooltip tells its state. Also the content of every enlarged
// monitor window.
class QNetMonitorDlg : public QWidget
{
    Q_OBJECT
public:
    // The online state of one station, asked with its serial as NUL-terminated local 8-bit text.
    using StatusQuery = std::function<int(char *serial)>;
    // The online states of all shown stations at once (serials as local 8-bit text), in the order asked.
    using StatusListQuery = std::function<QVector<int>(const QVector<QByteArray> &serials)>;

    // Milliseconds since a station (serial as local 8-bit text) was last heard; -1 when it is not registered.
    using SilentQuery = std::function<qint64(const QByteArray &serial)>;
    using Clock = std::function<QDateTime()>;

    // Whether the alarm bell is switched on, kept across restarts.
    static constexpr const char *AlarmEnabledKey = "netmonitor/alarmEnabled";

    // A station counted by the alarm: offline while in normal use, since the first tick that saw it so.
    struct AlarmingStation
    {
        QString serial;
        QString name;
        QDateTime since;
    };

    // api: the library facade (not owned, never null).
    explicit QNetMonitorDlg(VelHalApi *api, QWidget *parent = nullptr);
    ~QNetMonitorDlg() override;

    // Where the online state comes from; the registry through the facade, once per tick for all stations,
    // unless replaced. A per-station query is asked once per station and tick.
    void setStatusQuery(StatusQuery query);
    void setStatusListQuery(StatusListQuery query);
    void setSilentQuery(SilentQuery query);
    // Where "since when" of an alarm comes from; the local time unless replaced.
    void setClock(Clock clock);
    // Replaces the bell player (owned from now on); the default plays the panorama bell sound, opened at the
    // first ring.
    void setBellPlayer(QPcmPlayer *player);

    // The scene is built when it is first needed (shown, the first status tick, or asked for here): decoding
    // the map and the station images is not needed for the program's first paint.
    QGraphicsScene *scene() const;
    QStringList shownSerials() const;
    bool blinkPhase() const { return m_blinkPhase; }
    bool isAlarmActive() const { return m_alarmActive; }
    bool isAlarmEnabled() const { return m_alarmEnabled; }
    // Why the bell cannot be heard (no audio output, no sound file), found at its first ring; empty while it can.
    QString noSoundReason() const { return m_noSoundReason; }
    const QPanoImageCache *imageCache() const { return m_images; }
    // The images of the map refused for their size, each with the reason, map first; what the page names.
    QStringList refusedImages() const;
    // Oldest alarm first.
    QList<AlarmingStation> alarmingStations() const;
    // The tooltip of the station with this serial as of the last status tick; empty when it is not shown.
    QString stationToolTip(const QString &serial) const;
    // What the details of the station say as of the last status tick; an empty serial when it is not shown.
    PanoStationDetails stationDetails(const QString &serial) const;
    // Opens (or brings up) the details of a shown station; false when it is not shown.
    bool openStationDetails(const QString &serial);
    // Centres the map on a shown station and opens its details (an alarm list asked for it); false when it is
    // not shown.
    bool showStation(const QString &serial);
    // The open details window, null before the first.
    QPanoStationDetailsDlg *detailsDialog() const { return m_details; }

signals:
    // The operator asked for the station's configuration, or for its row in the device list: the page that
    // has them (not this one) answers.
    void configureStationRequested(const QString &serial);
    void showStationInDeviceListRequested(const QString &serial);
    // The bell rang and nothing can be heard; once per monitor.
    void soundOutputUnavailable(const QString &reason);

public slots:
    void on_checkStatusTimer();
    void on_bellTimerout();
    // Flips the blink phase and shows it.
    void on_blinkTimer();

private slots:
    void on_btnExtend_clicked();
    void on_btnAlarm_clicked();
    void on_btnEditDb_clicked();
    void on_btnAlarmList_clicked();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void initPanoScene();
    QWGraphicsPixmapItem *addBsItem(const QString &serial, int x, int y, int width, int height,
                                    const QString &imagePath, const QString &name);
    void logBsStatusChange(const QString &serial, int status);
    QPixmap loadImage(const QString &path, PanoImageBound::Kind kind);
    // Names the shown images that were refused for their size, above the map.
    void showRefusedImages();
    // Builds the scene when it was never built or the placements changed since.
    void rebuildIfPlacementsChanged();
    void showAlarmSwitch();
    void showAlarmCount(int count);
    void fillAlarmList();
    // What the map shows, for the view's kept pictures.
    QVector<qint64> pictureKey() const;
    // Sets each station's image and halo from its status of the last tick and the blink phase.
    void showStations();
    // Places the names anew (the scene was rebuilt or the view's scale changed).
    void layoutLabels();
    void viewScaleChanged(qreal scale);
    // The station whose image or shown name lies under the viewport point; -1 for none.
    int stationAt(const QPoint &viewportPos) const;
    void setHoveredStation(int index);
    void setMaintenance(const QString &serial, bool underMaintenance);

    // What a station item shows, derived once per scene rebuild: the look-ups by serial are linear, and
    // five ticks a second for hundreds of stations add up.
    struct ShownStation
    {
        QWGraphicsPixmapItem *item = nullptr;
        QString serial;
        QByteArray local;
        QString key;
        QString imagePaths[3];
        QString name;
        int useStatus = 0;
        int status = 0; // as of the last tick
        bool alarm = false;
    };

    Ui::QNetMonitorDlg *ui;
    VelHalApi *m_api;
    QTimer m_statusTimer;
    QTimer m_bellTimer;
    QTimer m_blinkTimer;
    QGraphicsScene *m_scene;
    QStringList m_shownSerials;
    bool m_blinkPhase = false;
    bool m_alarmActive = false;
    std::unique_ptr<QPcmPlayer> m_bellPlayer;
    bool m_alarmEnabled = true;
    QString m_noSoundReason;
    BsStatusMemory m_statusMemory;
    QPanoImageCache *m_images;
    StatusListQuery m_statusQuery;
    SilentQuery m_silentQuery;
    Clock m_clock;
    // By serial, so that an alarm keeps its start when the scene is rebuilt.
    QHash<QString, QDateTime> m_alarmSince;
    int m_shownAlarmCount = -1;
    QFrame *m_alarmPopup = nullptr;
    QTableWidget *m_alarmTable = nullptr;
    // Topmost first, as the scene lists them.
    QVector<ShownStation> m_stations;
    quint64 m_placementRevision = 0;
    // The view's scale of the map, which the station names undo.
    qreal m_viewScale = 1;
    bool m_sceneBuilt = false;
    // Counts scene rebuilds: a rebuilt scene may show other labels and places under the same images.
    qint64 m_sceneBuilds = 0;
    QGraphicsPixmapItem *m_mapItem = nullptr;
    QString m_mapPath;
    QLabel *m_refusedLabel = nullptr;
    // Where the map has writing of its own, read when the scene is built.
    PanoInkMask m_ink;
    // Counts label layouts: another layout is another picture under the same images.
    qint64 m_labelLayouts = 0;
    int m_hovered = -1;
    QPanoStationDetailsDlg *m_details = nullptr;
};
