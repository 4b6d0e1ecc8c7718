#include "QTerminalCallItem.h"
#include "ui_QTerminalCallItem.h"

#include "TerminalCallState.h"
#include "VelHalApi.h"

#include <QLinearGradient>
#include <QMessageBox>
#include <QPainter>
#include "history/QSiteHistory.h"

QTerminalCallItem::QTerminalCallItem(VelHalApi *api, int ID, QString name, QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::QTerminalCallItem)
    , m_api(api)
    , ID(ID)
    , name(name)
{
    ui->setupUi(this);
    // One width for every tile, whatever the name: a long name is elided and shown whole as the tooltip.
    setFixedWidth(TerminalCallState::kTileWidth);
    ui->labName->setSizePolicy(QSizePolicy::Ignored, ui->labName->sizePolicy().verticalPolicy());
    ui->labName->setToolTip(fullName());
    showName();
    applyStatus(m_api->getTerminalStatusByID(unsigned(ID)));
}

void QTerminalCallItem::setName(const QString &newName)
{
    name = newName;
    ui->labName->setToolTip(fullName());
    showName();
}

QTerminalCallItem::~QTerminalCallItem()
{
    delete ui;
}

QString QTerminalCallItem::fullName() const
{
    return QString::number(ID) + QLatin1Char(':') + name;
}

void QTerminalCallItem::showName()
{
    ui->labName->setText(
        ui->labName->fontMetrics().elidedText(fullName(), Qt::ElideRight, ui->labName->contentsRect().width()));
}

void QTerminalCallItem::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    showName();
}

void QTerminalCallItem::applyStatus(int status)
{
    const QString send = TerminalCallState::sendStyleSheet(status);
    const QString recv = TerminalCallState::recvStyleSheet(status);
    if (!send.isNull())
        ui->btnSend->setStyleSheet(send);
    if (!recv.isNull())
        ui->btnRecv->setStyleSheet(recv);
}

void QTerminalCallItem::on_btnDelete_clicked()
{
    QMessageBox box(QMessageBox::Question, QString(), tr("是否确认要删除？"),
                    QMessageBox::Ok | QMessageBox::Cancel, this);
    box.setDefaultButton(QMessageBox::Cancel);
    if (box.exec() == QMessageBox::Ok)
        emit terminalDelete(ID);
}

void QTerminalCallItem::switchStatus(int (*next)(int))
{
    const int status = m_api->getTerminalStatusByID(unsigned(ID));
    if (!TerminalCallState::isSwitchable(status)) {
        applyStatus(status);
        QMessageBox::warning(this, tr("警告"),
                             status == TERMINAL_CALL_UNREGISTERED
                                 ? tr("终端 %1 没有注册到呼叫控制，无法切换发送或接收。请删除该终端后重新添加。").arg(ID)
                                 : tr("终端 %1 的呼叫控制状态 %2 无法识别，未作切换。").arg(ID).arg(status));
        return;
    }
    {
        const QSiteHistory::SourceScope source(m_api->history(), tr("终端控制"));
        m_api->setTerminalStatusByID(unsigned(ID), TERMINAL_CALL_STATUS(next(status)));
    }
    applyStatus(m_api->getTerminalStatusByID(unsigned(ID)));
}

void QTerminalCallItem::on_btnRecv_clicked()
{
    switchStatus(&TerminalCallState::statusAfterRecv);
}

void QTerminalCallItem::on_btnSend_clicked()
{
    switchStatus(&TerminalCallState::statusAfterSend);
}

void QTerminalCallItem::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient gradient(0, 0, 0, height());
    gradient.setColorAt(0, QColor(62, 107, 223));
    gradient.setColorAt(1, QColor(0, 47, 167));
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    painter.drawRoundedRect(rect(), 5, 5);
}
