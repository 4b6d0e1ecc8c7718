#include "QSiteExportDlg.h"

#include "history/QSiteBackupSchedule.h"
#include "history/SiteArchive.h"
#include "VelHalApi.h"

#include <QCheckBox>
#include <QDateTime>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSaveFile>
#include <QVBoxLayout>

QSiteExportDlg::QSiteExportDlg(VelHalApi *api, QWidget *parent)
    : QHistoryFrameDlg(QStringLiteral("QSiteExportDlg"), tr("导出站点配置"), parent)
    , m_api(api)
{
    resize(560, 260);
    auto *text = new QLabel(tr("导出所有设备最近上报的配置、终端及其通话状态、地图位置、命名表和设置（不含密钥）。"), this);
    text->setWordWrap(true);
    body()->addWidget(text);
    m_images = new QCheckBox(tr("同时导出地图和基站图片（zip 文件）"), this);
    body()->addWidget(m_images);
    m_status = new QLabel(tr("定时备份保存在 %1").arg(QDir::toNativeSeparators(QSiteBackupSchedule::backupDir())), this);
    m_status->setWordWrap(true);
    m_status->setStyleSheet(QStringLiteral("color: rgb(110, 110, 110);"));
    body()->addWidget(m_status);
    body()->addStretch();
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    QPushButton *exportButton = styledButton(tr("导出..."), QStringLiteral("btnExport"), this);
    exportButton->setDefault(true);
    QPushButton *backupButton = styledButton(tr("立即备份"), QStringLiteral("btnBackupNow"), this);
    buttons->addWidget(exportButton);
    buttons->addWidget(backupButton);
    buttons->addStretch();
    body()->addLayout(buttons);
    connect(exportButton, &QPushButton::clicked, this, &QSiteExportDlg::onExportClicked);
    connect(backupButton, &QPushButton::clicked, this, &QSiteExportDlg::onBackupClicked);
}

bool QSiteExportDlg::exportTo(const QString &path, bool withImages, QString *error)
{
    const QByteArray json = m_api->siteFile();
    if (withImages)
        return SiteArchive::write(path, json, m_api->siteImages(), error);
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(json) != json.size() || !f.commit()) {
        if (error)
            *error = tr("无法写入 %1：%2").arg(path, f.errorString());
        return false;
    }
    return true;
}

void QSiteExportDlg::onExportClicked()
{
    const bool zip = m_images->isChecked();
    const QString suggested = QStringLiteral("site-%1.%2")
                                  .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmm")),
                                       zip ? QStringLiteral("zip") : QStringLiteral("json"));
    const QString path = QFileDialog::getSaveFileName(this, tr("导出站点配置"), suggested,
                                                      zip ? tr("zip 文件 (*.zip)") : tr("站点配置 (*.json)"));
    if (path.isEmpty())
        return;
    QString error;
    if (exportTo(path, zip, &error))
        m_status->setText(tr("已导出到 %1").arg(QDir::toNativeSeparators(path)));
    else
        QMessageBox::warning(this, tr("警告"), error);
}

void QSiteExportDlg::onBackupClicked()
{
    QString error;
    const QString path = m_api->backupSchedule()->backupNow(&error);
    if (path.isEmpty())
        QMessageBox::warning(this, tr("警告"), error);
    else
        m_status->setText(tr("已备份到 %1").arg(QDir::toNativeSeparators(path)));
}
