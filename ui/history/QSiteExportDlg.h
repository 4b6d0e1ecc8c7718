#pragma once

#include "HistoryFrame.h"

class QCheckBox;
class QLabel;
class VelHalApi;

// 导出站点配置: writes the site file (optionally a zip with the map and station images) and makes a backup
// into the data directory's backup folder on demand.
class QSiteExportDlg : public QHistoryFrameDlg
{
    Q_OBJECT
public:
    explicit QSiteExportDlg(VelHalApi *api, QWidget *parent = nullptr);

    // withImages: a zip archive with site.json and the images. False with the reason.
    bool exportTo(const QString &path, bool withImages, QString *error);

private:
    void onExportClicked();
    void onBackupClicked();

    VelHalApi *m_api;
    QCheckBox *m_images;
    QLabel *m_status;
};
