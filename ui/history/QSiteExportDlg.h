#pragma once

#include "Clock.h"
#include "HistoryFrame.h"
#include "history/SiteFile.h"

#include <QList>

class QCheckBox;
class QLabel;
class VelHalApi;
struct VelSiteOmission;

// 导出站点配置: writes the site file (optionally a zip with the map and station images) and makes a backup
// into the data directory's backup folder on demand.
class QSiteExportDlg : public QHistoryFrameDlg
{
    Q_OBJECT
public:
    // clock: dates the suggested file name (never null).
    explicit QSiteExportDlg(VelHalApi *api, QWidget *parent = nullptr, const Clock *clock = Clock::system());

    // withImages: a zip archive with site.json and the images. False with the reason. notice (may be null):
    // what the file could not hold of the terminals and why (stored IDs outside 1-255), empty when it holds every
    // one; omitted (may be null): the known devices the file could not carry.
    bool exportTo(const QString &path, bool withImages, QString *error, QString *notice = nullptr,
                  QList<VelSiteOmission> *omitted = nullptr);
    // The operator's text for terminals a site file cannot carry; empty for none.
    static QString leftOutNotice(const QList<SiteTerminal> &terminals);
    // "2 台已知设备未导出：…", grouped by reason with the devices named; empty when none was left out.
    static QString omissionText(const QList<VelSiteOmission> &omitted);

private:
    void onExportClicked();
    void onBackupClicked();

    VelHalApi *m_api;
    const Clock *m_clock;
    QCheckBox *m_images;
    QLabel *m_status;
};
