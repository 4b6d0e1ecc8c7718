/*
 * Builds a form of three spin boxes and moves their values between the screen and the settings
 * store. load fills the boxes, validate names the first box whose text is not acceptable, and
 * apply writes all three back without checking them, so validate has to come first. Beside that,
 * showPending mirrors the retention that waits in the facade: it runs once at construction and
 * again at every retentionPendingChanged, and a successful cancel reloads the boxes from the
 * shared store.
 */
#include "QRetentionSettingsSection.h"

#include "VelHalApi.h"
#include "recording/QAutoCheckStorageSpace.h"
#include "settings/SettingsStore.h"

#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

namespace {
// load and apply share these keys. Renaming one leaves the value stored under the old key unread.
const char DaysKey[] = "recording/retentionDays";
const char GiBKey[] = "recording/retentionGiB";
const char GraceKey[] = "recording/retentionGraceHours";
} // namespace

QRetentionSettingsSection::QRetentionSettingsSection(VelHalApi *api, QWidget *parent)
    : QSettingsSection(parent)
    , m_api(api)
    , m_days(new QSpinBox(this))
    , m_gib(new QSpinBox(this))
    , m_grace(new QSpinBox(this))
    , m_pending(new QLabel(this))
    , m_cancel(new QPushButton(tr("取消缩短"), this))
{
    m_days->setObjectName(QStringLiteral("spinRetentionDays"));
    m_days->setRange(0, QAutoCheckStorageSpace::MaxRetentionDays);
    // Qt shows this text in place of the minimum, so 0 reads as no limit. It works only while the
    // range starts at 0; the same holds for the GiB box.
    m_days->setSpecialValueText(tr("不限"));
    m_days->setSuffix(tr(" 天"));
    m_gib->setObjectName(QStringLiteral("spinRetentionGiB"));
    m_gib->setRange(0, QAutoCheckStorageSpace::MaxRetentionGiB);
    m_gib->setSpecialValueText(tr("不限"));
    m_gib->setSuffix(QStringLiteral(" GiB"));
    auto *form = new QFormLayout(this);
    form->addRow(tr("录音最多保留"), m_days);
    form->addRow(tr("录音总量最多"), m_gib);
    auto *note = new QLabel(tr("超出时由存储检查从最早的录音开始删除（录音文件与索引一起删除）。"
                               "磁盘剩余空间不足时的自动清理不受这里影响。"),
                            this);
    note->setWordWrap(true);
    form->addRow(note);
    m_grace->setObjectName(QStringLiteral("spinRetentionGraceHours"));
    // The minimum is 1, so a shortened retention cannot be given a wait of zero from here.
    m_grace->setRange(1, QAutoCheckStorageSpace::MaxGraceHours);
    m_grace->setSuffix(tr(" 小时"));
    form->addRow(tr("缩短后等待"), m_grace);
    auto *graceNote = new QLabel(tr("保留期限或总量改小后，先等待这段时间才删除录音，期间可以取消。"), this);
    graceNote->setWordWrap(true);
    form->addRow(graceNote);
    m_pending->setObjectName(QStringLiteral("labRetentionPending"));
    m_pending->setWordWrap(true);
    m_pending->setStyleSheet(QStringLiteral("QLabel#labRetentionPending { color: #d01010; }"));
    m_cancel->setObjectName(QStringLiteral("btnCancelRetentionLowering"));
    form->addRow(m_pending);
    form->addRow(QString(), m_cancel);
    // Without a facade neither connection is made, so the lambda never runs with a null m_api.
    if (m_api) {
        connect(m_api, &VelHalApi::retentionPendingChanged, this, &QRetentionSettingsSection::showPending);
        connect(m_cancel, &QPushButton::clicked, this, [this] {
            if (!m_api->cancelPendingRetention())
                return;
            // The settings are back to what is in force: the fields show it, and 确定 keeps it.
            load(SettingsStore::shared());
        });
    }
    // The signal reports later changes only; this call picks up a retention that was already
    // waiting when the dialog opened.
    showPending();
}

void QRetentionSettingsSection::showPending()
{
    const QAutoCheckStorageSpace::Pending p = m_api ? m_api->pendingRetention() : QAutoCheckStorageSpace::Pending();
    m_pending->setVisible(p.active);
    m_cancel->setVisible(p.active);
    if (p.active)
        m_pending->setText(
            tr("保留已缩短，%1 之后生效：%2。")
                .arg(p.due.toString(QStringLiteral("yyyy-MM-dd HH:mm")), VelHalApi::retentionImpactText(p.impact)));
}

QString QRetentionSettingsSection::title() const
{
    return tr("录音保留");
}

void QRetentionSettingsSection::load(SettingsStore &store)
{
    // The limits passed here repeat the ranges of the spin boxes; change both together.
    m_days->setValue(store.intValue(QLatin1String(DaysKey), 0, 0, QAutoCheckStorageSpace::MaxRetentionDays));
    m_gib->setValue(store.intValue(QLatin1String(GiBKey), 0, 0, QAutoCheckStorageSpace::MaxRetentionGiB));
    m_grace->setValue(store.intValue(QLatin1String(GraceKey), QAutoCheckStorageSpace::DefaultGraceHours, 1,
                                     QAutoCheckStorageSpace::MaxGraceHours));
}

QString QRetentionSettingsSection::validate() const
{
    // The spin boxes hold their range; text typed but not yet committed is checked here.
    if (!m_days->hasAcceptableInput())
        return tr("录音最多保留：请输入 0 到 %1 天").arg(QAutoCheckStorageSpace::MaxRetentionDays);
    if (!m_gib->hasAcceptableInput())
        return tr("录音总量最多：请输入 0 到 %1 GiB").arg(QAutoCheckStorageSpace::MaxRetentionGiB);
    if (!m_grace->hasAcceptableInput())
        return tr("缩短后等待：请输入 1 到 %1 小时").arg(QAutoCheckStorageSpace::MaxGraceHours);
    // An empty string means that all three fields are acceptable.
    return QString();
}

void QRetentionSettingsSection::apply(SettingsStore &store)
{
    store.setValue(QLatin1String(DaysKey), m_days->value());
    store.setValue(QLatin1String(GiBKey), m_gib->value());
    store.setValue(QLatin1String(GraceKey), m_grace->value());
}
