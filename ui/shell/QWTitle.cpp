#include "QWTitle.h"
#include "ui_QWTitle.h"

#include "MainWindow.h"

#include <QMouseEvent>
#include <QPixmap>

QWTitle::QWTitle(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::QWTitle)
{
    ui->setupUi(this);
    ui->labTitle_2->setPixmap(QPixmap(QStringLiteral(":/images/images/logo.png")));
}

QWTitle::~QWTitle()
{
    delete ui;
}

void QWTitle::setMainWindow(MainWindow *window)
{
    mainWindow = window;
}

void QWTitle::setTitleText(QString text)
{
    ui->labTitle->setText(text);
}

void QWTitle::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        dragging = true;
        lastGlobalX = event->globalPos().x();
        lastGlobalY = event->globalPos().y();
    }
}

void QWTitle::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        dragging = false;
}

void QWTitle::mouseMoveEvent(QMouseEvent *event)
{
    if (!dragging)
        return;
    // Dragging a maximised window restores it first (btnMax keeps its restore images until the next toggle).
    if (mainWindow && mainWindow->isMaximized())
        mainWindow->showNormal();
    const QPoint now = event->globalPos();
    if (mainWindow)
        mainWindow->move(mainWindow->pos() + QPoint(now.x() - lastGlobalX, now.y() - lastGlobalY));
    lastGlobalX = now.x();
    lastGlobalY = now.y();
}

void QWTitle::mouseDoubleClickEvent(QMouseEvent *event)
{
    Q_UNUSED(event)
    toggleMaximised();
}

void QWTitle::on_btnSettings_clicked()
{
    emit settingsRequested();
}

void QWTitle::on_btnMin_clicked()
{
    if (mainWindow)
        mainWindow->showMinimized();
}

void QWTitle::on_btnMax_clicked()
{
    toggleMaximised();
}

void QWTitle::on_btnClose_clicked()
{
    if (mainWindow)
        mainWindow->close();
}

void QWTitle::toggleMaximised()
{
    if (!mainWindow)
        return;
    if (mainWindow->isMaximized()) {
        mainWindow->showNormal();
        ui->btnMax->setStyleSheet(
            QStringLiteral("QPushButton#btnMax {background-image: url(:/images/images/btnMax.png);border: none; }"
                           "QPushButton#btnMax:hover {background-image: url(:/images/images/btnMaxHover.png);}"));
    } else {
        mainWindow->showMaximized();
        ui->btnMax->setStyleSheet(
            QStringLiteral("QPushButton#btnMax {background-image: url(:/images/images/btnNormal.png);border: none; }"
                           "QPushButton#btnMax:hover {background-image: url(:/images/images/btnNormalHover.png);}"));
    }
}
