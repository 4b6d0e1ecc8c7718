#include "QWTitle.h"
#include "ui_QWTitle.h"

#include "MainWindow.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>

QWTitle::QWTitle(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::QWTitle)
{
    ui->setupUi(this);
    ui->labTitle_2->setPixmap(QPixmap(QStringLiteral(":/images/images/logo.png")));
    // The title gives way first on a narrow screen (1920x1080 at twice the scale), cut short with an ellipsis.
    ui->labTitle->setMinimumWidth(1);
    ui->labTitle->installEventFilter(this);
    // It draws its text itself, cut short with an ellipsis where the room ends.
    ui->labTitle->setProperty("elidesText", true);

    // The site history buttons sit in the spacer's cell, right-aligned before the window buttons.
    if (QLayoutItem *spacer = ui->gridLayout->itemAtPosition(0, 3)) {
        ui->gridLayout->removeItem(spacer);
        delete spacer;
    }
    auto *row = new QHBoxLayout;
    m_row = row;
    row->setSpacing(4);
    row->addStretch();
    auto addButton = [this, row](const QString &text, const char *name, void (QWTitle::*signal)()) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setCursor(Qt::PointingHandCursor);
        b->setMinimumHeight(30);
        b->setStyleSheet(QStringLiteral("QPushButton#%1 {border: none; color: rgb(60, 60, 60); padding: 0 8px;}"
                                        "QPushButton#%1:hover {color: rgb(0, 104, 183);}")
                             .arg(b->objectName()));
        connect(b, &QPushButton::clicked, this, signal);
        row->addWidget(b);
    };
    addButton(tr("操作记录"), "btnHistory", &QWTitle::historyRequested);
    addButton(tr("导出站点配置"), "btnExportSite", &QWTitle::exportRequested);
    addButton(tr("导入站点配置"), "btnImportSite", &QWTitle::importRequested);
    row->addSpacing(16);
    ui->gridLayout->addLayout(row, 0, 3);
    // Tab through the window never lands on the button that ends the program.
    ui->btnClose->setFocusPolicy(Qt::NoFocus);
}

void QWTitle::addStatusWidget(QWidget *widget)
{
    // After the stretch, before the history buttons.
    m_row->insertWidget(1, widget);
}

QWTitle::~QWTitle()
{
    delete ui;
}

void QWTitle::setMainWindow(MainWindow *window)
{
    m_mainWindow = window;
}

void QWTitle::setTitleText(QString text)
{
    ui->labTitle->setText(text);
}

bool QWTitle::eventFilter(QObject *watched, QEvent *event)
{
    // The title as wide as its room: cut short with an ellipsis rather than clipped mid-letter.
    if (watched == ui->labTitle && event->type() == QEvent::Paint) {
        QPainter painter(ui->labTitle);
        const QRect room = ui->labTitle->contentsRect();
        const QString shown
            = ui->labTitle->fontMetrics().elidedText(ui->labTitle->text(), Qt::ElideRight, room.width());
        painter.setPen(ui->labTitle->palette().color(QPalette::WindowText));
        painter.drawText(room, int(ui->labTitle->alignment()), shown);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void QWTitle::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        dragging = true;
        m_lastGlobalX = event->globalPos().x();
        m_lastGlobalY = event->globalPos().y();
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
    if (m_mainWindow && m_mainWindow->isShownMaximised())
        m_mainWindow->showMaximisedOrNormal(false);
    const QPoint now = event->globalPos();
    if (m_mainWindow)
        m_mainWindow->move(m_mainWindow->pos() + QPoint(now.x() - m_lastGlobalX, now.y() - m_lastGlobalY));
    m_lastGlobalX = now.x();
    m_lastGlobalY = now.y();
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
    if (m_mainWindow)
        m_mainWindow->showMinimized();
}

void QWTitle::on_btnMax_clicked()
{
    toggleMaximised();
}

void QWTitle::on_btnClose_clicked()
{
    if (m_mainWindow)
        m_mainWindow->requestClose();
}

void QWTitle::toggleMaximised()
{
    if (!m_mainWindow)
        return;
    if (m_mainWindow->isShownMaximised()) {
        m_mainWindow->showMaximisedOrNormal(false);
        ui->btnMax->setStyleSheet(
            QStringLiteral("QPushButton#btnMax {background-image: url(:/images/images/btnMax.png);border: none; }"
                           "QPushButton#btnMax:hover {background-image: url(:/images/images/btnMaxHover.png);}"));
    } else {
        m_mainWindow->showMaximisedOrNormal(true);
        ui->btnMax->setStyleSheet(
            QStringLiteral("QPushButton#btnMax {background-image: url(:/images/images/btnNormal.png);border: none; }"
                           "QPushButton#btnMax:hover {background-image: url(:/images/images/btnNormalHover.png);}"));
    }
}
