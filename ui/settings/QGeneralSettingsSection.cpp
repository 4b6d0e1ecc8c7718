/*
 * Builds a settings page that shows two fixed facts and edits one stored switch. The label texts
 * are worked out once, in the constructor, so they don't follow later changes; load() and apply()
 * carry only the checkbox to and from the store, under the same key.
 */
#include "QGeneralSettingsSection.h"

#include "VelHalApi.h"
#include "settings/SettingsStore.h"

#include <QCheckBox>
#include <QDir>
#include <QFormLayout>
#include <QLabel>

QGeneralSettingsSection::QGeneralSettingsSection(const QString &dataDir, int granted, int wanted, QWidget *parent)
    : QSettingsSection(parent)
{
    setFont(QFont(QStringLiteral("Agency FB"), 12));
    auto *form = new QFormLayout(this);
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    form->setVerticalSpacing(12);

    m_dataDir = new QLabel(QDir::toNativeSeparators(dataDir), this);
    m_dataDir->setObjectName(QStringLiteral("labDataDir"));
    m_dataDir->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_dataDir->setWordWrap(true);
    form->addRow(tr("数据目录"), m_dataDir);

    m_receiveBuffer = new QLabel(receiveBufferText(granted, wanted), this);
    m_receiveBuffer->setObjectName(QStringLiteral("labReceiveBuffer"));
    m_receiveBuffer->setWordWrap(true);
    form->addRow(tr("接收缓冲区"), m_receiveBuffer);

    m_restoreStatus = new QCheckBox(tr("启动时恢复终端呼叫控制状态"), this);
    m_restoreStatus->setObjectName(QStringLiteral("chkRestoreTerminalStatus"));
    // Across both columns: the English text is wider than the field column.
    form->addRow(m_restoreStatus);
}

QString QGeneralSettingsSection::title() const
{
    return tr("常规");
}

void QGeneralSettingsSection::load(SettingsStore &store)
{
    // The box comes up ticked when the store has no value to give, since true is passed as the
    // fallback.
    m_restoreStatus->setChecked(store.boolValue(QLatin1String(VelHalApi::RestoreTerminalStatusesKey), true));
}

void QGeneralSettingsSection::apply(SettingsStore &store)
{
    store.setValue(QLatin1String(VelHalApi::RestoreTerminalStatusesKey), m_restoreStatus->isChecked());
}

// Units are powers of 1024: 1572864 gives "1.5 MB" and 33554432 gives "32 MB".
QString QGeneralSettingsSection::byteText(qint64 bytes)
{
    constexpr qint64 KiB = 1024;
    constexpr qint64 MiB = 1024 * KiB;
    if (bytes >= MiB) {
        const double mb = double(bytes) / double(MiB);
        return bytes % MiB == 0 ? QStringLiteral("%1 MB").arg(bytes / MiB) : QStringLiteral("%1 MB").arg(mb, 0, 'f', 1);
    }
    // Integer division drops the remainder here, so 1536 reads "1 KB" and 1048575 reads "1023 KB".
    if (bytes >= KiB)
        return QStringLiteral("%1 KB").arg(bytes / KiB);
    return QStringLiteral("%1 B").arg(bytes);
}

// The wanted figure appears only on a shortfall: 4194304 granted of 33554432 shows 4 MB and, in
// brackets, 32 MB.
QString QGeneralSettingsSection::receiveBufferText(int granted, int wanted)
{
    if (granted <= 0)
        return tr("链路未启动");
    if (granted >= wanted)
        return byteText(granted);
    return tr("%1（需要 %2）").arg(byteText(granted), byteText(wanted));
}
