#include "QNetMonitorExtendDlg.h"
#include "ui_QNetMonitorExtendDlg.h"

#include "QNetMonitorDlg.h"
#include "common/FramelessPanel.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>

QNetMonitorExtendDlg::QNetMonitorExtendDlg(VelHalApi *api, QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::QNetMonitorExtendDlg)
    , m_api(api)
{
    ui->setupUi(this);
    m_monitor = new QNetMonitorDlg(m_api, nullptr);
    ui->vboxLayoutCenter->addWidget(m_monitor);
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    placeFramelessPanelOnShow(this);
    // As large as the screen offers (its placement keeps the main window's title bar and alarm bar in sight):
    // never smaller than the map it enlarges.
    const QWidget *anchor = parent ? parent->window() : nullptr;
    const QScreen *screen = anchor && anchor->screen() ? anchor->screen() : QGuiApplication::primaryScreen();
    if (screen)
        resize(screen->availableGeometry().size());
    // Each click on the monitor's extend button opens a new window; closing one must free it.
    setAttribute(Qt::WA_DeleteOnClose);
}

QNetMonitorExtendDlg::~QNetMonitorExtendDlg()
{
    delete ui;
}

void QNetMonitorExtendDlg::on_btnMax_clicked()
{
    if (isMaximized()) {
        showNormal();
        ui->btnMax->setStyleSheet(
            "QPushButton#btnMax {background-image: url(:/images/images/btnMax.png);border: none; }"
            "QPushButton#btnMax:hover {background-image: url(:/images/images/btnMaxHover.png);}");
    } else {
        showMaximized();
        ui->btnMax->setStyleSheet(
            "QPushButton#btnMax {background-image: url(:/images/images/btnNormal.png);border: none; }"
            "QPushButton#btnMax:hover {background-image: url(:/images/images/btnNormalHover.png);}");
    }
}

void QNetMonitorExtendDlg::on_btnClose_clicked()
{
    // The form's connection to close() does the work.
}

void QNetMonitorExtendDlg::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event)
    paintFramelessPanel(this, isMaximized());
}

void QNetMonitorExtendDlg::mousePressEvent(QMouseEvent *event)
{
    m_drag.press(event);
}

void QNetMonitorExtendDlg::mouseReleaseEvent(QMouseEvent *event)
{
    m_drag.release(event);
}

void QNetMonitorExtendDlg::mouseMoveEvent(QMouseEvent *event)
{
    m_drag.move(this, event);
}
