/*
 * Shows one station's texts and turns button clicks into signals carrying its serial. The
 * constructor builds the rows and buttons once; setDetails() fills them and can be called again
 * for another station or a new state. Both sides share m_details, which the click handlers read
 * when they run. Call setDetails() before showing the dialog, since until then the serial is empty
 * and the maintenance button has no text.
 */
#include "QPanoStationDetailsDlg.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

QPanoStationDetailsDlg::QPanoStationDetailsDlg(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("stationDetails"));
    setWindowTitle(tr("基站详情"));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    // Adds a caption with an empty value label and returns the label for setDetails() to fill. The
    // text can be selected with the mouse, so a serial can be copied.
    auto field = [&](const QString &objectName, const QString &caption) {
        auto *label = new QLabel(this);
        label->setObjectName(objectName);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        form->addRow(caption, label);
        return label;
    };
    m_name = field(QStringLiteral("labName"), tr("名字："));
    m_serial = field(QStringLiteral("labSerial"), tr("序列号："));
    m_type = field(QStringLiteral("labType"), tr("类型："));
    m_state = field(QStringLiteral("labState"), tr("状态："));
    m_lastReport = field(QStringLiteral("labLastReport"), tr("最后上报："));
    m_use = field(QStringLiteral("labUse"), tr("使用状态："));
    layout->addLayout(form);

    auto *buttons = new QDialogButtonBox(this);
    // ActionRole buttons leave the dialog open; the RejectRole of the close button makes the box
    // emit rejected, which is connected to reject() below.
    m_configure = buttons->addButton(tr("配置"), QDialogButtonBox::ActionRole);
    m_configure->setObjectName(QStringLiteral("btnConfigure"));
    m_maintenance = buttons->addButton(QString(), QDialogButtonBox::ActionRole);
    m_maintenance->setObjectName(QStringLiteral("btnMaintenance"));
    m_showInList = buttons->addButton(tr("在设备列表中显示"), QDialogButtonBox::ActionRole);
    m_showInList->setObjectName(QStringLiteral("btnShowInList"));
    QPushButton *close = buttons->addButton(tr("关闭"), QDialogButtonBox::RejectRole);
    close->setObjectName(QStringLiteral("btnCloseDetails"));
    layout->addWidget(buttons);

    // The serial is read at the click, not captured here, so the connections stay right after
    // setDetails() switches stations.
    connect(m_configure, &QPushButton::clicked, this, [this] { emit configureRequested(m_details.serial); });
    // Sends the opposite of the state shown. The dialog does not flip its own copy, so the
    // button's text changes when setDetails() is called with the new state.
    connect(m_maintenance, &QPushButton::clicked, this,
            [this] { emit maintenanceRequested(m_details.serial, !m_details.underMaintenance); });
    connect(m_showInList, &QPushButton::clicked, this, [this] { emit showInDeviceListRequested(m_details.serial); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void QPanoStationDetailsDlg::setDetails(const PanoStationDetails &details)
{
    // Everything below is set for both outcomes, so nothing stays from the station shown before;
    // the empty style sheet, for one, takes the red off the state again.
    m_details = details;
    m_name->setText(details.name.isEmpty() ? tr("（未命名）") : details.name);
    m_serial->setText(details.serial);
    m_type->setText(details.type);
    m_state->setText(details.state);
    // An offline station in use is what the operator came for: its state stands out.
    m_state->setStyleSheet(!details.online && !details.underMaintenance ? QStringLiteral("color: #d01010;")
                                                                        : QString());
    m_lastReport->setText(details.lastReport);
    m_use->setText(details.use);
    // A disabled button emits no clicked, so configureRequested is not sent for a station that
    // cannot be configured; the tooltip gives the reason.
    m_configure->setEnabled(details.configurable);
    m_configure->setToolTip(details.configurable ? tr("打开该设备的配置")
                                                 : tr("该设备自启动以来未上报，无法读取其配置"));
    m_maintenance->setText(details.underMaintenance ? tr("恢复正常使用") : tr("设为维护"));
    m_maintenance->setToolTip(details.underMaintenance ? tr("维护结束：离线时重新告警") : tr("维护期间离线不告警"));
}
