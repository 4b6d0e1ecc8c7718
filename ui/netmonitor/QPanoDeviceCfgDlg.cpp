#include "QPanoDeviceCfgDlg.h"
#include "ui_QPanoDeviceCfgDlg.h"

#include "NetMonitorLogic.h"
#include "common/FramelessPanel.h"
#include "VelHalApi.h"
#include "panorama/QPanoramaInfo.h"

#include <QMessageBox>
#include "history/QSiteHistory.h"

QPanoDeviceCfgDlg::QPanoDeviceCfgDlg(VelHalApi *api, QString serial, QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::QPanoDeviceCfgDlg)
    , m_api(api)
    , m_serial(serial)
{
    ui->setupUi(this);
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);

    ui->m_comMaintenanceStatus->addItem(tr("正常使用"));
    ui->m_comMaintenanceStatus->addItem(tr("维护中"));

    if (!m_serial.isEmpty()) {
        ui->m_editSerial->setText(m_serial);
        ui->m_editSerial->setEnabled(false);
        ui->m_editX->setText(QString::number(m_api->getPanoBsRx(m_serial)));
        ui->m_editY->setText(QString::number(m_api->getPanoBsRy(m_serial)));
        ui->m_editWidth->setText(QString::number(m_api->getPanoBsWidth(m_serial)));
        ui->m_editHeight->setText(QString::number(m_api->getPanoBsHeight(m_serial)));
        ui->m_editOnlineImg->setText(panoImageFileName(m_api->getPanoBsOnlineImagePath(m_serial)));
        ui->m_editOfflineImg->setText(panoImageFileName(m_api->getPanoBsOfflineImagePath(m_serial)));
        ui->m_editMaintenanceImg->setText(panoImageFileName(m_api->getPanoBsMaintenanceImagePath(m_serial)));
        // A use status outside 1 and 2 leaves the combo without selection (index -1).
        const int index = int(m_api->getPanoUseStatus(m_serial)) - 1;
        ui->m_comMaintenanceStatus->setCurrentIndex(index >= 0 && index < 2 ? index : -1);
        ui->m_editName->setText(m_api->getPanoBsName(m_serial));
    } else {
        ui->m_editSerial->setEnabled(true);
        ui->m_comMaintenanceStatus->setCurrentIndex(0);
    }
}

QPanoDeviceCfgDlg::~QPanoDeviceCfgDlg()
{
    delete ui;
}

void QPanoDeviceCfgDlg::on_m_btnClose_clicked()
{
    close();
}

void QPanoDeviceCfgDlg::on_m_btnSet_clicked()
{
    const QLineEdit *required[]
        = { ui->m_editSerial, ui->m_editX,         ui->m_editY,          ui->m_editWidth,
            ui->m_editHeight, ui->m_editOnlineImg, ui->m_editOfflineImg, ui->m_editMaintenanceImg };
    for (const QLineEdit *edit : required) {
        if (edit->text().isEmpty()) {
            QMessageBox::warning(this, tr("警告"), tr("禁止存在空白。"), QMessageBox::Ok);
            return;
        }
    }
    // Image names are files in the panorama image folder, never a path to somewhere else.
    for (const QLineEdit *edit : { ui->m_editOnlineImg, ui->m_editOfflineImg, ui->m_editMaintenanceImg }) {
        if (!QPanoramaInfo::isConfinedImageName(edit->text())) {
            QMessageBox::warning(this, tr("警告"), tr("图片名称只能是全景图片目录中的文件，不能是绝对路径，也不能包含“..”。"),
                                 QMessageBox::Ok);
            return;
        }
    }
    const QString serial = ui->m_editSerial->text();
    const QSiteHistory::SourceScope source(m_api->history(), tr("联网管理"));
    // A serial already on the map has its row replaced, so the table keeps one row per serial.
    m_api->DeletePanoBs(serial);
    m_api->AddPanoBs(serial, ui->m_editX->text().toInt(), ui->m_editY->text().toInt(), ui->m_editWidth->text().toInt(),
                     ui->m_editHeight->text().toInt(), ui->m_editOnlineImg->text(), ui->m_editOfflineImg->text(),
                     ui->m_editMaintenanceImg->text(),
                     PANO_DEV_DB_USE_STATUS_TYPE(ui->m_comMaintenanceStatus->currentIndex() + 1),
                     ui->m_editName->text());
    close();
}

void QPanoDeviceCfgDlg::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event)
    paintFramelessPanel(this, isMaximized());
}
