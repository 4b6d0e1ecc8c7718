#include "QTermianlEditDlg.h"
#include "ui_QTermianlEditDlg.h"

#include <QMouseEvent>

QTermianlEditDlg::QTermianlEditDlg(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::QTermianlEditDlg)
{
    // The two buttons accept and reject through their by-name slots, once each.
    ui->setupUi(this);
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
}

QTermianlEditDlg::~QTermianlEditDlg()
{
    delete ui;
}

void QTermianlEditDlg::on_btnAdd_clicked()
{
    bool ok = false;
    ID = ui->editDevID->text().toInt(&ok, 10);
    if (!ok)
        ID = 0;
    name = ui->editName->text();
    accept();
}

void QTermianlEditDlg::on_btnClose_clicked()
{
    reject();
}

void QTermianlEditDlg::paintEvent(QPaintEvent *)
{
    paintFramelessPanel(this, isMaximized());
}

void QTermianlEditDlg::mousePressEvent(QMouseEvent *event)
{
    drag.press(event);
    QDialog::mousePressEvent(event);
}

void QTermianlEditDlg::mouseMoveEvent(QMouseEvent *event)
{
    drag.move(this, event);
    QDialog::mouseMoveEvent(event);
}

void QTermianlEditDlg::mouseReleaseEvent(QMouseEvent *event)
{
    drag.release(event);
    QDialog::mouseReleaseEvent(event);
}
