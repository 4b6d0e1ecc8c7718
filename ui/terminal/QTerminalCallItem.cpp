/*
 * Shows one terminal as a tile on which the operator can switch its send and receive permissions,
 * select it or ask for its deletion. Two statuses are kept apart: the one set in the library
 * drives the buttons and the background, the one the terminal last reported fills the bottom line,
 * which marks a difference. A click reads the library's status, writes the next one and shows what
 * the library then returns. A tile whose ID is out of range stays visible but can be neither
 * switched nor selected.
 */
#include "QTerminalCallItem.h"
#include "ui_QTerminalCallItem.h"

#include "Clock.h"
#include "TerminalCallState.h"
#include "VelHalApi.h"
#include "common/UiDateTime.h"
#include "history/QSiteHistory.h"
#include "registry/QTerminalManager.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLinearGradient>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int kIconSize = 14;

// On: a tick. Off: a circle with a bar through it. Drawn white on the button's green or red, so that the
// state reads from the shape where the colours cannot be told apart.
QIcon permissionIcon()
{
    // Drawn at twice the logical size, 28 by 28 pixels for an icon of 14, so that it stays sharp
    // on dense screens. As the ratio is set on the pixmap, the painters below still use
    // coordinates from 0 to 14.
    const qreal dpr = 2.0;
    auto canvas = [dpr] {
        QPixmap p(int(kIconSize * dpr), int(kIconSize * dpr));
        p.setDevicePixelRatio(dpr);
        p.fill(Qt::transparent);
        return p;
    };
    QPixmap on = canvas();
    {
        // Each painter lives in its own block, so that it has finished before its pixmap is copied
        // into the icon.
        QPainter p(&on);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Qt::white, 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        QPainterPath tick;
        tick.moveTo(2.5, 7.5);
        tick.lineTo(5.8, 11);
        tick.lineTo(11.8, 3.2);
        p.drawPath(tick);
    }
    QPixmap off = canvas();
    {
        QPainter p(&off);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Qt::white, 2.0));
        p.drawEllipse(QRectF(1.5, 1.5, kIconSize - 3, kIconSize - 3));
        p.drawLine(QPointF(3.6, 3.6), QPointF(kIconSize - 3.6, kIconSize - 3.6));
    }
    QIcon icon;
    icon.addPixmap(on, QIcon::Normal, QIcon::On);
    icon.addPixmap(off, QIcon::Normal, QIcon::Off);
    // Without images for the disabled mode Qt would derive a greyed one from the normal image.
    icon.addPixmap(on, QIcon::Disabled, QIcon::On);
    icon.addPixmap(off, QIcon::Disabled, QIcon::Off);
    return icon;
}

// Checked is on: saturated green with a solid edge; unchecked is off: saturated red with a dashed edge.
// Neither is pale, so off is never mistaken for the delete button's faint image.
const char kPermissionStyle[] = "QPushButton{background-color: rgb(176, 28, 28); color: white; border: 2px dashed "
                                "rgb(255, 214, 214); border-radius: 4px; padding: 0px; font-weight: bold;}"
                                "QPushButton:checked{background-color: rgb(18, 138, 58); border: 2px solid white;}"
                                "QPushButton:pressed{background-color: rgb(90, 90, 90);}"
                                "QPushButton:disabled{background-color: rgb(105, 105, 105); color: rgb(225, 225, 225);"
                                " border: 1px dotted rgb(225, 225, 225);}"
                                "QPushButton:focus{outline: none; border-color: rgb(255, 230, 80);}";

} // namespace

QTerminalCallItem::QTerminalCallItem(VelHalApi *api, int ID, QString name, QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::QTerminalCallItem)
    , m_api(api)
    , ID(ID)
    , name(name)
    , m_addressable(isTerminalIdInRange(ID))
{
    ui->setupUi(this);
    // The selection box goes in front of the name; the terminal's own report below the buttons.
    ui->verticalLayout->removeWidget(ui->labName);
    auto *top = new QHBoxLayout;
    top->setSpacing(3);
    m_select = new QCheckBox(this);
    m_select->setObjectName(QStringLiteral("chkSelect"));
    m_select->setToolTip(tr("选中后可与其他选中的终端一起切换"));
    m_select->setEnabled(m_addressable);
    top->addWidget(m_select);
    top->addWidget(ui->labName, 1);
    ui->verticalLayout->insertLayout(0, top);
    m_report = new QLabel(this);
    m_report->setObjectName(QStringLiteral("labReported"));
    // The text's own width is left out of the layout, so a long report is cut to the tile instead
    // of asking for more room.
    m_report->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    ui->verticalLayout->addWidget(m_report);
    // Toggled comes from a click as well as from setSelected, so the yellow frame and the owner's
    // count follow both.
    connect(m_select, &QCheckBox::toggled, this, [this](bool on) {
        update();
        emit selectionChanged(on);
    });

    // One icon serves both buttons: Qt picks its on or off image from the checked state, so a
    // switch needs no code to change the picture.
    const QIcon icon = permissionIcon();
    for (QPushButton *b : { ui->btnRecv, ui->btnSend }) {
        b->setCheckable(true);
        b->setStyleSheet(QLatin1String(kPermissionStyle));
        b->setIcon(icon);
        b->setIconSize(QSize(kIconSize, kIconSize));
    }
    // Scaled to the button, whose size follows the compact mode (a fixed 28x28 image would be cropped).
    ui->btnDelete->setStyleSheet(
        QStringLiteral("QPushButton{border-image: url(:/images/images/TerminalDelete.png); border: 0;}"
                       "QPushButton:focus{border: 1px solid rgb(255, 230, 80);}"));
    ui->btnRecv->setText(tr("收"));
    ui->btnSend->setText(tr("发"));

    ui->labName->setSizePolicy(QSizePolicy::Ignored, ui->labName->sizePolicy().verticalPolicy());
    setCompact(false);
    // Fetched before applyStatus, which builds the report line and the tooltips from it. An ID out
    // of range is not looked up and counts as unregistered.
    m_reported = m_addressable ? m_api->getTerminalReportedStatusByID(unsigned(ID)) : TERMINAL_CALL_UNREGISTERED;
    // The stored report comes without a time, so the tooltip gives the moment the tile was built
    // until the next report arrives.
    if (m_reported != TERMINAL_CALL_UNREGISTERED)
        m_reportedAt = Clock::system()->localNow();
    applyStatus(m_addressable ? m_api->getTerminalStatusByID(unsigned(ID)) : TERMINAL_CALL_UNREGISTERED);
}

QTerminalCallItem::~QTerminalCallItem()
{
    delete ui;
}

void QTerminalCallItem::setName(const QString &newName)
{
    name = newName;
    showName();
    showTips();
}

QString QTerminalCallItem::fullName() const
{
    return QString::number(ID) + QLatin1Char(':') + name;
}

bool QTerminalCallItem::isSelected() const
{
    return m_select->isChecked();
}

void QTerminalCallItem::setSelected(bool selected)
{
    // An out-of-range tile ignores the call, so selecting all tiles passes over it.
    if (m_addressable)
        m_select->setChecked(selected);
}

void QTerminalCallItem::setCompact(bool compact)
{
    m_compact = compact;
    // The owner computes its grid columns from the same width constants, so the tile's size has to
    // come from them.
    setFixedSize(compact ? TerminalCallState::kCompactTileWidth : TerminalCallState::kTileWidth,
                 compact ? TerminalCallState::kCompactTileHeight : TerminalCallState::kTileHeight);
    const int m = compact ? 4 : 6;
    ui->verticalLayout->setContentsMargins(m, m - 1, m, m - 1);
    ui->verticalLayout->setSpacing(compact ? 1 : 3);
    ui->horizontalLayout->setSpacing(compact ? 3 : 4);
    const int buttonWidth = compact ? 40 : 46;
    const int buttonHeight = compact ? 22 : 28;
    for (QPushButton *b : { ui->btnRecv, ui->btnSend }) {
        b->setFixedSize(buttonWidth, buttonHeight);
        b->setIconSize(QSize(compact ? 11 : kIconSize, compact ? 11 : kIconSize));
    }
    // Four less than the height of the permission buttons: 24 normally, 18 in compact mode.
    ui->btnDelete->setFixedSize(buttonHeight - 4, buttonHeight - 4);
    QFont small = font();
    // The floor keeps the line readable: an 8-point font would give 6 points in compact mode and
    // is raised to 6.5. A font sized in pixels reports -1 points and ends at the floor too.
    small.setPointSizeF(qMax(6.5, font().pointSizeF() - (compact ? 2.0 : 1.5)));
    m_report->setFont(small);
    QFont nameFont = font();
    if (compact)
        nameFont.setPointSizeF(qMax(7.0, font().pointSizeF() - 1.0));
    ui->labName->setFont(nameFont);
    showName();
    showReportLine();
}

void QTerminalCallItem::showName()
{
    // Cut from the full name each time, not from the text on the label, so a wider label gets back
    // what was dropped. The tooltip holds the whole name.
    ui->labName->setText(
        ui->labName->fontMetrics().elidedText(fullName(), Qt::ElideRight, ui->labName->contentsRect().width()));
}

void QTerminalCallItem::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Text that was cut does not follow the label's width by itself, so both lines are cut again.
    showName();
    showReportLine();
}

void QTerminalCallItem::applyStatus(int status)
{
    // An unknown status shows the last known one again (a click may have flipped a checkable button).
    if (status < TERMINAL_CALL_UNREGISTERED || status > TERMINAL_CALL_SEND_RECV)
        status = m_status;
    m_status = status;
    const bool switchable = m_addressable && TerminalCallState::isSwitchable(status);
    // setChecked does not emit clicked, so showing a status does not run the click slots and write
    // it back to the library.
    ui->btnSend->setChecked(TerminalCallState::sendAllowed(status));
    ui->btnRecv->setChecked(TerminalCallState::recvAllowed(status));
    ui->btnSend->setEnabled(switchable);
    ui->btnRecv->setEnabled(switchable);
    showReportLine();
    showTips();
    update();
}

void QTerminalCallItem::showReported(int status)
{
    // The buttons and the background are left alone: they show the status set in the library, so a
    // terminal that reports something else stands out as a difference.
    m_reported = status;
    m_reportedAt = Clock::system()->localNow();
    showReportLine();
    showTips();
}

void QTerminalCallItem::showReportLine()
{
    QString text;
    QString color = QStringLiteral("rgb(225, 232, 255)");
    // Compared only when there is a report and the set status can be switched. If the library
    // allows sending and the terminal reports it off, the line gets the ≠ sign and turns yellow
    // and bold.
    const bool differs = m_reported != TERMINAL_CALL_UNREGISTERED && TerminalCallState::isSwitchable(m_status)
        && m_reported != m_status;
    // Tested before the missing report: an out-of-range tile starts without one as well, and would
    // otherwise read as a terminal that has merely not reported yet.
    if (!m_addressable) {
        text = tr("编号超范围，不广播");
        color = QStringLiteral("rgb(255, 235, 120)");
    } else if (m_reported == TERMINAL_CALL_UNREGISTERED) {
        text = tr("终端未上报");
        // Quiet: on a wall of tiles only reports, and above all differing ones, should catch the eye.
        color = QStringLiteral("rgba(255, 255, 255, 150)");
    } else {
        const QString on = tr("开");
        const QString off = tr("关");
        text = tr("上报 发%1 收%2")
                   .arg(TerminalCallState::sendAllowed(m_reported) ? on : off,
                        TerminalCallState::recvAllowed(m_reported) ? on : off);
        if (differs) {
            text = QStringLiteral("≠ ") + text;
            color = QStringLiteral("rgb(255, 235, 120)");
        }
    }
    // The style is set before the text is measured, because it may make the font bold, and bold
    // text needs more room.
    m_report->setStyleSheet(
        QStringLiteral("QLabel{color: %1;%2}")
            .arg(color, differs || !m_addressable ? QStringLiteral(" font-weight: bold;") : QString()));
    m_report->setText(
        m_report->fontMetrics().elidedText(text, Qt::ElideRight, qMax(0, m_report->contentsRect().width())));
    // Keeps the uncut text, for a tile too narrow to show it.
    m_report->setToolTip(text);
}

void QTerminalCallItem::showTips()
{
    const QString on = tr("开");
    const QString off = tr("关");
    const bool sendOn = TerminalCallState::sendAllowed(m_status);
    const bool recvOn = TerminalCallState::recvAllowed(m_status);
    const QString sendState = tr("发送：%1").arg(sendOn ? on : off);
    const QString recvState = tr("接收：%1").arg(recvOn ? on : off);
    QString reported;
    if (m_reported != TERMINAL_CALL_UNREGISTERED)
        reported
            = tr("终端上报（%1）：发送%2，接收%3")
                  .arg(UiDateTime::timeText(m_reportedAt.time()), TerminalCallState::sendAllowed(m_reported) ? on : off,
                       TerminalCallState::recvAllowed(m_reported) ? on : off);
    else
        reported = tr("终端尚未上报自己的状态");
    // The ID is tested first here too: the constructor gives an out-of-range tile the unregistered
    // status, and the tooltip would otherwise blame the registration instead of the number.
    if (!m_addressable) {
        const QString why
            = tr("编号 %1 超出 %2 到 %3 的范围：呼叫控制无法寻址，不会广播，也不能切换。请删除后用有效编号重新添加。")
                  .arg(ID)
                  .arg(MinTerminalId)
                  .arg(MaxTerminalId);
        ui->btnSend->setToolTip(why);
        ui->btnRecv->setToolTip(why);
        ui->labName->setToolTip(fullName() + QLatin1Char('\n') + why);
    } else if (!TerminalCallState::isSwitchable(m_status)) {
        const QString why = tr("终端没有注册到呼叫控制，无法切换");
        ui->btnSend->setToolTip(why);
        ui->btnRecv->setToolTip(why);
        ui->labName->setToolTip(fullName() + QLatin1Char('\n') + why);
    } else {
        // Names the present state first, then what a click would do, which is the opposite.
        ui->btnSend->setToolTip(sendState + QLatin1Char('\n')
                                + (sendOn ? tr("单击关闭发送（终端不能讲话）") : tr("单击打开发送（终端可以讲话）")));
        ui->btnRecv->setToolTip(recvState + QLatin1Char('\n')
                                + (recvOn ? tr("单击关闭接收（终端听不到）") : tr("单击打开接收（终端可以收听）")));
        ui->labName->setToolTip(fullName() + QLatin1Char('\n') + sendState + QStringLiteral("  ") + recvState
                                + QLatin1Char('\n') + reported);
    }
    ui->btnDelete->setToolTip(tr("删除终端 %1").arg(fullName()));
}

void QTerminalCallItem::on_btnDelete_clicked()
{
    QMessageBox box(QMessageBox::Question, tr("删除终端"), tr("是否确认要删除终端“%1”（编号 %2）？").arg(name).arg(ID),
                    QMessageBox::Ok | QMessageBox::Cancel, this);
    // With Cancel as the default, Enter pressed by reflex deletes nothing. On OK the tile only
    // emits the signal: the owner removes the record, the registration and the tile, and keeps all
    // three when the database refuses.
    box.setDefaultButton(QMessageBox::Cancel);
    if (box.exec() == QMessageBox::Ok)
        emit terminalDelete(ID);
}

// Both permission buttons share this path; next maps the present status to the one after the
// click.
void QTerminalCallItem::switchStatus(int (*next)(int))
{
    // Read afresh instead of taken from m_status, because the next status carries both
    // permissions: built from an outdated one, it could undo a change made elsewhere to the other
    // permission.
    const int status = m_addressable ? m_api->getTerminalStatusByID(unsigned(ID)) : TERMINAL_CALL_UNREGISTERED;
    if (!m_addressable || !TerminalCallState::isSwitchable(status)) {
        // Comes before the message box, so that the button flipped by the click is already set
        // back while the box is open.
        applyStatus(status);
        QMessageBox::warning(
            this, tr("警告"),
            !m_addressable ? tr("终端 %1 的编号超出 %2 到 %3 "
                                "的范围，呼叫控制无法寻址，不能切换。请删除该终端后用有效编号重新添加。")
                                 .arg(ID)
                                 .arg(MinTerminalId)
                                 .arg(MaxTerminalId)
                : status == TERMINAL_CALL_UNREGISTERED
                ? tr("终端 %1 没有注册到呼叫控制，无法切换发送或接收。请删除该终端后重新添加。").arg(ID)
                : tr("终端 %1 的呼叫控制状态 %2 无法识别，未作切换。").arg(ID).arg(status));
        return;
    }
    {
        // The block ends the scope right after the write, so the operator source covers this one
        // change and not the read below.
        const QSiteHistory::SourceScope source(m_api->history(), tr("终端控制"));
        m_api->setTerminalStatusByID(unsigned(ID), TERMINAL_CALL_STATUS(next(status)));
    }
    // Shows what the library holds after the write, not what was asked for, so a status it did not
    // take is not displayed as set.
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
    // Blue: may send and receive; amber: send off; purple: receive off; slate: both off; grey, hatched: not
    // broadcast.
    QColor top(62, 107, 223);
    QColor bottom(0, 47, 167);
    const bool send = TerminalCallState::sendAllowed(m_status);
    const bool recv = TerminalCallState::recvAllowed(m_status);
    // Tested first, because the permission colours have a meaning only for a status that can be
    // switched.
    if (!m_addressable || !TerminalCallState::isSwitchable(m_status)) {
        top = QColor(128, 128, 128);
        bottom = QColor(92, 92, 92);
    } else if (!send && !recv) {
        top = QColor(70, 62, 84);
        bottom = QColor(36, 30, 46);
    } else if (!send) {
        top = QColor(206, 128, 0);
        bottom = QColor(150, 84, 0);
    } else if (!recv) {
        top = QColor(150, 70, 190);
        bottom = QColor(96, 34, 132);
    }
    // Spans the current height, so the shading fits both the normal and the compact tile.
    QLinearGradient gradient(0, 0, 0, height());
    gradient.setColorAt(0, top);
    gradient.setColorAt(1, bottom);
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    painter.drawRoundedRect(rect(), 5, 5);
    // The hatching goes over the grey and tells an ID out of range from a terminal that is not
    // registered, whose tile stays plain grey.
    if (!m_addressable) {
        painter.setBrush(QBrush(QColor(255, 235, 120, 90), Qt::BDiagPattern));
        painter.drawRoundedRect(rect(), 5, 5);
    }
    if (isSelected()) {
        painter.setBrush(Qt::NoBrush);
        // Half of the 3-pixel pen falls on either side of the line it follows, so the frame is
        // moved in by 1.5 to stay whole inside the tile. It is drawn last, on top of the
        // background.
        painter.setPen(QPen(QColor(255, 230, 80), 3));
        painter.drawRoundedRect(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5), 5, 5);
    }
}
