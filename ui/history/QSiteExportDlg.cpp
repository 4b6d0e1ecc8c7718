/*
 * Writes a snapshot of the site to a path the operator picks, as plain JSON or as a zip with the
 * images, and makes a backup on demand. exportTo() does the writing without showing any window and
 * reports separately which terminals and which known devices the file lacks. onExportClicked()
 * turns both reports into lines of the status label, while onBackupClicked() leaves the choice of
 * the path to the backup schedule.
 */
#include "QSiteExportDlg.h"

#include "VelHalApi.h"
#include "history/QSiteBackupSchedule.h"
#include "history/SiteArchive.h"
#include "history/SiteFile.h"
#include "registry/QTerminalManager.h"

#include <QCheckBox>
#include <QDateTime>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSaveFile>
#include <QVBoxLayout>

// api and clock are kept as plain pointers and used on later clicks, so both must outlive the
// dialog.
QSiteExportDlg::QSiteExportDlg(VelHalApi *api, QWidget *parent, const Clock *clock)
    : QHistoryFrameDlg(QStringLiteral("QSiteExportDlg"), tr("导出站点配置"), parent)
    , m_api(api)
    , m_clock(clock)
{
    resize(560, 260);
    auto *text
        = new QLabel(tr("导出所有设备最近上报的配置、终端及其通话状态、地图位置、命名表和设置（不含密钥）。"), this);
    text->setWordWrap(true);
    body()->addWidget(text);
    m_images = new QCheckBox(tr("同时导出地图和基站图片（zip 文件）"), this);
    body()->addWidget(m_images);
    m_status
        = new QLabel(tr("定时备份保存在 %1").arg(QDir::toNativeSeparators(QSiteBackupSchedule::backupDir())), this);
    m_status->setWordWrap(true);
    m_status->setStyleSheet(QStringLiteral("color: rgb(110, 110, 110);"));
    body()->addWidget(m_status);
    body()->addStretch();
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    QPushButton *exportButton = styledButton(tr("导出..."), QStringLiteral("btnExport"), this);
    exportButton->setDefault(true);
    QPushButton *backupButton = styledButton(tr("立即备份"), QStringLiteral("btnBackupNow"), this);
    buttons->addWidget(exportButton);
    buttons->addWidget(backupButton);
    buttons->addStretch();
    body()->addLayout(buttons);
    connect(exportButton, &QPushButton::clicked, this, &QSiteExportDlg::onExportClicked);
    connect(backupButton, &QPushButton::clicked, this, &QSiteExportDlg::onBackupClicked);
}

QString QSiteExportDlg::leftOutNotice(const QList<SiteTerminal> &terminals)
{
    if (terminals.isEmpty())
        return QString();
    QStringList names;
    // Terminal 300 named "A" is listed as "300 A", one without a name as "300".
    for (const SiteTerminal &t : terminals)
        names << (t.name.isEmpty() ? QString::number(t.id) : QStringLiteral("%1 %2").arg(t.id).arg(t.name));
    // The names are filled in last, so a "%1" inside a terminal's name is not taken for a
    // placeholder.
    return tr("有 %1 个终端未导出：编号超出 %2 到 %3，呼叫控制无法寻址（%4）。请删除后用有效编号重新添加。")
        .arg(terminals.size())
        .arg(MinTerminalId)
        .arg(MaxTerminalId)
        .arg(names.join(tr("、")));
}

bool QSiteExportDlg::exportTo(const QString &path, bool withImages, QString *error, QString *notice,
                              QList<VelSiteOmission> *omitted)
{
    QList<VelSiteOmission> left;
    const SiteSnapshot snapshot = m_api->siteSnapshot(&left);
    const QByteArray json = SiteFile::toJson(snapshot);
    // Both reports are filled before anything is written, so they are set even when the write
    // fails; success is told by the return value alone.
    if (notice)
        *notice = leftOutNotice(snapshot.terminalsLeftOut);
    if (omitted)
        *omitted = left;
    if (withImages)
        return SiteArchive::write(path, json, m_api->siteImages(), error);
    QSaveFile f(path);
    // QSaveFile writes to a temporary file and replaces the target only in commit(), so a failed
    // or short write leaves an existing file as it was. The order of the three tests matters:
    // commit() is reached only after every byte was accepted.
    if (!f.open(QIODevice::WriteOnly) || f.write(json) != json.size() || !f.commit()) {
        if (error)
            *error = tr("无法写入 %1：%2").arg(path, f.errorString());
        return false;
    }
    return true;
}

void QSiteExportDlg::onExportClicked()
{
    const bool zip = m_images->isChecked();
    // With the images ticked, 5 March 2024 at 14:07 suggests "site-20240305-1407.zip"; MM is the
    // month and mm the minute.
    const QString suggested = QStringLiteral("site-%1.%2")
                                  .arg(m_clock->localNow().toString(QStringLiteral("yyyyMMdd-hhmm")),
                                       zip ? QStringLiteral("zip") : QStringLiteral("json"));
    const QString path = QFileDialog::getSaveFileName(this, tr("导出站点配置"), suggested,
                                                      zip ? tr("zip 文件 (*.zip)") : tr("站点配置 (*.json)"));
    // An empty path means that the operator cancelled.
    if (path.isEmpty())
        return;
    QString error;
    QString notice;
    QList<VelSiteOmission> omitted;
    if (!exportTo(path, zip, &error, &notice, &omitted)) {
        QMessageBox::warning(this, tr("警告"), error);
        return;
    }
    const QString done = tr("已导出到 %1").arg(QDir::toNativeSeparators(path));
    QStringList lines { done };
    if (!notice.isEmpty())
        lines << notice;
    const QString left = omissionText(omitted);
    if (!left.isEmpty())
        lines << left;
    m_status->setText(lines.join(QLatin1Char('\n')));
    // A single line means that nothing was left out and stays grey; any further line, for
    // terminals or devices, turns the whole label dark red.
    m_status->setStyleSheet(lines.size() == 1 ? QStringLiteral("color: rgb(110, 110, 110);")
                                              : QStringLiteral("color: rgb(139, 0, 0);"));
    // A terminal missing from the file is said once more in a box: it must not pass unseen.
    if (!notice.isEmpty())
        QMessageBox::warning(this, tr("警告"), done + QStringLiteral("\n\n") + notice);
}

QString QSiteExportDlg::omissionText(const QList<VelSiteOmission> &omitted)
{
    if (omitted.isEmpty())
        return QString();
    // Reasons in the order first met, each with the devices it kept out (a few named, the rest counted).
    constexpr int NamedPerReason = 5;
    // QHash has no fixed order, so this list remembers the order in which the reasons turned up.
    QList<int> reasons;
    QHash<int, QStringList> devices;
    for (const VelSiteOmission &o : omitted) {
        if (!devices.contains(o.reason))
            reasons << o.reason;
        devices[o.reason] << (o.name.isEmpty() ? o.serial : tr("%1（%2）").arg(o.name, o.serial));
    }
    QStringList parts;
    for (const int code : qAsConst(reasons)) {
        // value() returns a copy, which the const reference keeps alive to the end of the loop
        // body.
        const QStringList &list = devices.value(code);
        // Every code but NotReported gets the second text, so a reason added to VelSiteOmission
        // needs a case of its own here.
        const QString reason = code == VelSiteOmission::NotReported ? tr("自程序启动以来未上报，也没有保存的配置")
                                                                    : tr("设备类型没有可设置的参数");
        // mid() returns the whole list when it is shorter than the limit. With seven devices the
        // first five are named and followed by "等", while the count in front still says 7.
        QString named = QStringList(list.mid(0, NamedPerReason)).join(tr("、"));
        if (list.size() > NamedPerReason)
            named = tr("%1 等").arg(named);
        parts << tr("%1 台（%2）：%3").arg(list.size()).arg(reason, named);
    }
    // Two unreported devices A and B and one C of a type without parameters give a total of 3,
    // then "2 台（…）：A、B；1 台（…）：C".
    return tr("%1 台已知设备未导出：%2").arg(omitted.size()).arg(parts.join(tr("；")));
}

void QSiteExportDlg::onBackupClicked()
{
    QString error;
    // backupNow() returns the path it wrote; an empty one means failure, with the reason in error.
    const QString path = m_api->backupSchedule()->backupNow(&error);
    if (path.isEmpty())
        QMessageBox::warning(this, tr("警告"), error);
    else
        m_status->setText(tr("已备份到 %1").arg(QDir::toNativeSeparators(path)));
}
