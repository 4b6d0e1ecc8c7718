#include "QTermianlEditDlg.h"
#include "ui_QTermianlEditDlg.h"

#include <QMouseEvent>
#include <QPainter>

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
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const int w = width();
    const int h = height();
    if (isMaximized()) {
        painter.fillRect(rect(), Qt::white);
        return;
    }
    painter.fillRect(QRect(QPoint(5, 5), QPoint(w - 6, h - 6)), Qt::white);
    // Five one-pixel outlines fading outwards: the shadow of a window without a system frame.
    static const int alphas[] = { 50, 40, 30, 20, 10 };
    painter.setBrush(Qt::NoBrush);
    for (int n = 5; n >= 1; --n) {
        painter.setPen(QPen(QColor(0, 0, 0, alphas[5 - n]), 1));
        // Half-pixel offsets put each antialiased line exactly on the pixels n ... w - 1 - n.
        painter.drawRect(QRectF(n + 0.5, n + 0.5, w - 1 - 2 * n, h - 1 - 2 * n));
    }
}

void QTermianlEditDlg::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        dragging = true;
        lastPos = event->globalPos();
    }
    QDialog::mousePressEvent(event);
}

void QTermianlEditDlg::mouseMoveEvent(QMouseEvent *event)
{
    if (dragging) {
        move(pos() + (event->globalPos() - lastPos));
        lastPos = event->globalPos();
    }
    QDialog::mouseMoveEvent(event);
}

void QTermianlEditDlg::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        dragging = false;
    QDialog::mouseReleaseEvent(event);
}
