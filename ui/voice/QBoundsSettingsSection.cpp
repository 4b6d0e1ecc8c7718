#include "QBoundsSettingsSection.h"

#include "VelHalApi.h"
#include "recording/QVoiceRecordStream.h"
#include "recording/RecordingBounds.h"
#include "registry/QBsList.h"
#include "settings/SettingsStore.h"

#include <QFormLayout>
#include <QLabel>
#include <QSpinBox>

namespace {
const char PerStationKey[] = "recording/maxPathsPerStation";
const char TotalKey[] = "recording/maxPathsTotal";
const char FloorKey[] = "recording/freeSpaceFloorMiB";
const char StationsKey[] = "registry/maxStations";
const char GatherKey[] = "recording/gatherMs";
constexpr int DefaultGatherMs = QVoiceRecordStream::DefaultGatherFrames * VoiceFrameMs;
constexpr int MaxGatherMs = QVoiceRecordStream::MaxGatherFrames * VoiceFrameMs;
} // namespace

QBoundsSettingsSection::QBoundsSettingsSection(QWidget *parent)
    : QSettingsSection(parent)
    , m_perStation(new QSpinBox(this))
    , m_total(new QSpinBox(this))
    , m_floorMiB(new QSpinBox(this))
    , m_stations(new QSpinBox(this))
    , m_gatherMs(new QSpinBox(this))
{
    m_perStation->setObjectName(QStringLiteral("spinPathsPerStation"));
    m_perStation->setRange(1, VelHalApi::MaxPathsSetting);
    m_total->setObjectName(QStringLiteral("spinPathsTotal"));
    m_total->setRange(1, VelHalApi::MaxPathsSetting);
    m_floorMiB->setObjectName(QStringLiteral("spinFloorMiB"));
    m_floorMiB->setRange(0, VelHalApi::MaxFloorMiBSetting);
    m_floorMiB->setSpecialValueText(tr("默认（2 GiB 与磁盘 1% 中较大者）"));
    m_floorMiB->setSuffix(QStringLiteral(" MiB"));
    m_stations->setObjectName(QStringLiteral("spinMaxStations"));
    m_stations->setRange(1, VelHalApi::MaxStationsSetting);
    m_gatherMs->setObjectName(QStringLiteral("spinGatherMs"));
    m_gatherMs->setRange(VoiceFrameMs, MaxGatherMs);
    m_gatherMs->setSingleStep(VoiceFrameMs);
    m_gatherMs->setSuffix(QStringLiteral(" ms"));
    auto *form = new QFormLayout(this);
    form->addRow(tr("每台设备同时录音的通话路数"), m_perStation);
    form->addRow(tr("全部设备同时录音的通话路数"), m_total);
    form->addRow(tr("磁盘剩余空间下限"), m_floorMiB);
    form->addRow(tr("未知设备最多登记台数"), m_stations);
    form->addRow(tr("录音写盘间隔"), m_gatherMs);
    auto *note = new QLabel(tr("超出路数的语音帧被丢弃并计数；剩余空间低于下限时不再打开新的录音文件。"
                               "已放到地图、在名称表中或在本机配置过的设备不受台数限制。"
                               "写盘间隔越长越省处理器，程序异常退出时每路最多丢失这段时间的语音。重启程序后生效。"),
                            this);
    note->setWordWrap(true);
    form->addRow(note);
}

QString QBoundsSettingsSection::title() const
{
    return tr("录音与设备上限");
}

void QBoundsSettingsSection::load(SettingsStore &store)
{
    m_perStation->setValue(store.intValue(QLatin1String(PerStationKey), RecordingBounds::DefaultMaxPathsPerStation, 1,
                                          VelHalApi::MaxPathsSetting));
    m_total->setValue(
        store.intValue(QLatin1String(TotalKey), RecordingBounds::DefaultMaxPathsTotal, 1, VelHalApi::MaxPathsSetting));
    m_floorMiB->setValue(store.intValue(QLatin1String(FloorKey), 0, 0, VelHalApi::MaxFloorMiBSetting));
    m_stations->setValue(
        store.intValue(QLatin1String(StationsKey), QBsList::MaxStations, 1, VelHalApi::MaxStationsSetting));
    m_gatherMs->setValue(store.intValue(QLatin1String(GatherKey), DefaultGatherMs, VoiceFrameMs, MaxGatherMs));
}

QString QBoundsSettingsSection::validate() const
{
    if (!m_perStation->hasAcceptableInput() || !m_total->hasAcceptableInput())
        return tr("通话路数：请输入 1 到 %1").arg(VelHalApi::MaxPathsSetting);
    if (m_perStation->value() > m_total->value())
        return tr("每台设备的通话路数不能大于全部设备的通话路数");
    if (!m_floorMiB->hasAcceptableInput())
        return tr("磁盘剩余空间下限：请输入 0 到 %1 MiB").arg(VelHalApi::MaxFloorMiBSetting);
    if (!m_stations->hasAcceptableInput())
        return tr("未知设备最多登记台数：请输入 1 到 %1").arg(VelHalApi::MaxStationsSetting);
    if (!m_gatherMs->hasAcceptableInput())
        return tr("录音写盘间隔：请输入 %1 到 %2 ms").arg(VoiceFrameMs).arg(MaxGatherMs);
    return QString();
}

void QBoundsSettingsSection::apply(SettingsStore &store)
{
    store.setValue(QLatin1String(PerStationKey), m_perStation->value());
    store.setValue(QLatin1String(TotalKey), m_total->value());
    store.setValue(QLatin1String(FloorKey), m_floorMiB->value());
    store.setValue(QLatin1String(StationsKey), m_stations->value());
    store.setValue(QLatin1String(GatherKey), m_gatherMs->value());
}
