#pragma once

#include "NetMonitorLogic.h"

#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

class QGraphicsScene;
class QPcmPlayer;
class QPanoImageCache;

namespace Ui {
class QNetMonitorDlg;
}

// The panorama monitor: one image per placed base station, chosen every 200 ms from the station's state
// (online, offline and blinking, under maintenance), and a bell that rings once a second while the alarm is
// switched on and a station in normal use is offline. Also the content of every enlarged monitor window.
class QNetMonitorDlg : public QWidget
{
    Q_OBJECT
public:
    // The online state of one station, asked with its serial as NUL-terminated local 8-bit text.
    using StatusQuery = std::function<int(char *serial)>;

    explicit QNetMonitorDlg(QWidget *parent = nullptr);
    ~QNetMonitorDlg() override;

    // Where the online state comes from; the registry through the facade unless replaced.
    void setStatusQuery(StatusQuery query);
    // Replaces the bell player (owned from now on); the default plays the panorama bell sound.
    void setBellPlayer(QPcmPlayer *player);

    QGraphicsScene *scene() const { return m_scene; }
    QStringList shownSerials() const { return m_shownSerials; }
    bool blinkPhase() const { return m_blinkPhase; }
    bool isAlarmActive() const { return m_alarmActive; }
    bool isAlarmEnabled() const { return m_alarmEnabled; }
    const QPanoImageCache *imageCache() const { return m_images; }

public slots:
    void on_checkStatusTimer();
    void on_bellTimerout();

private slots:
    void on_btnExtend_clicked();
    void on_btnAlarm_clicked();
    void on_btnEditDb_clicked();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void initPanoScene();
    void addBsItem(const QString &serial, int x, int y, int width, int height, const QString &imagePath,
                   const QString &name);
    void logBsStatusChange(const QString &serial, int status);
    QPixmap loadImage(const QString &path);

    Ui::QNetMonitorDlg *ui;
    QTimer m_statusTimer;
    QTimer m_bellTimer;
    QGraphicsScene *m_scene;
    QStringList m_shownSerials;
    bool m_blinkPhase = false;
    bool m_alarmActive = false;
    std::unique_ptr<QPcmPlayer> m_bellPlayer;
    bool m_alarmEnabled = false;
    BsStatusMemory m_statusMemory;
    QPanoImageCache *m_images;
    StatusQuery m_statusQuery;
};
