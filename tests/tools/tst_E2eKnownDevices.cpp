#include "VelHalApi.h"
#include "devcfg/QBsListDlg.h"
#include "devcfg/QDevCfgLink.h"
#include "history/QSiteExportDlg.h"
#include "history/QSiteHistory.h"
#include "history/QSiteImportDlg.h"
#include "history/SiteFile.h"
#include "link/WxConfigCodec.h"
#include "settings/SettingsStore.h"
#include "support/NetNsTestMain.h"
#include "support/SettingsAppDir.h"
#include "support/SimProcess.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTextCodec>

#include <memory>

// Devices the operator knows stay on the device list and in the site file when they fall silent, through a
// refresh and through a restart of the program (a new facade on the same data directory): the library and the
// pages in this process on 10.77.0.1, simulated devices in a peer namespace on 10.77.0.2.
class tst_E2eKnownDevices : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void silentKnownDevicesStayThroughRefreshAndRestart();

private:
    void startProgram();
    void stopProgram();
    QByteArray serialOfType(int type) const;
    // The cells of the row of `serial` from the type column to the last-seen column; empty when no row.
    QString rowOf(const QByteArray &serial) const;
    int rowCount() const { return m_table->model()->rowCount(); }
    QString count() const { return m_list->findChild<QLabel *>("labelCount")->text(); }
    void refresh() { m_list->findChild<QPushButton *>("btnRefresh")->click(); }
    QString path(const QString &name) const { return m_appDir->filePath("/" + name); }

    std::unique_ptr<SettingsAppDir> m_appDir;
    std::unique_ptr<NetNs> m_ns;
    std::unique_ptr<SimProcess> m_sim;
    std::unique_ptr<VelHalApi> m_api;
    std::unique_ptr<FacadeDevCfgLink> m_link;
    std::unique_ptr<QBsListDlg> m_list;
    QTableView *m_table = nullptr;
};

namespace {
const char LibAddr[] = "10.77.0.1";
const char SimAddr[] = "10.77.0.2";
// Named in the name table, never heard.
const char NamedOnly[] = "0F0F0F0F0F0F0F0F0F0F0F0F";
} // namespace

void tst_E2eKnownDevices::initTestCase()
{
    m_appDir.reset(new SettingsAppDir);
    QVERIFY(m_appDir->isValid());
    QVERIFY(QDir().mkpath(path("config")));
    QFile names(path("config/NameTable.txt"));
    QVERIFY(names.open(QIODevice::WriteOnly));
    names.write(QTextCodec::codecForName("GB2312")->fromUnicode(QString::fromLatin1(NamedOnly) + "," + "三号机房\r\n"));
    names.close();
    m_ns.reset(new NetNs);
    QString err;
    QVERIFY2(m_ns->addPeer(LibAddr, SimAddr, &err), qPrintable(err));
    m_sim.reset(new SimProcess);
    QVERIFY(m_sim->start(*m_ns, { "--ip", SimAddr, "--devices", "0,1,4", "--heartbeat", "1", "--seed", "7" }));
    QVERIFY(m_sim->waitFor(QRegularExpression("device index=2 "), 5000) >= 0);
    startProgram();
}

void tst_E2eKnownDevices::cleanupTestCase()
{
    stopProgram();
    if (m_sim)
        m_sim->stop();
    m_sim.reset();
    m_ns.reset();
    m_appDir.reset();
}

void tst_E2eKnownDevices::startProgram()
{
    m_api.reset(new VelHalApi);
    QCOMPARE(m_api->VelHalInitial(), 0);
    m_link.reset(new FacadeDevCfgLink(m_api.get()));
    m_list.reset(new QBsListDlg(nullptr, m_link.get(), QBsListModel::Timing { 50, 200, 20000, 3000 }));
    m_list->resize(1000, 600);
    m_list->show();
    m_table = m_list->findChild<QTableView *>("tableBsList");
}

void tst_E2eKnownDevices::stopProgram()
{
    m_list.reset();
    m_link.reset();
    m_api.reset();
}

QByteArray tst_E2eKnownDevices::serialOfType(int type) const
{
    const QRegularExpression re(QStringLiteral("device index=\\d+ serial=(\\w+) type=%1 ").arg(type));
    const QList<QRegularExpressionMatch> m = m_sim->matches(re);
    return m.isEmpty() ? QByteArray() : m.first().captured(1).toLatin1();
}

QString tst_E2eKnownDevices::rowOf(const QByteArray &serial) const
{
    const QAbstractItemModel *m = m_table->model();
    for (int r = 0; r < m->rowCount(); ++r) {
        if (m->index(r, 0).data(QBsListModel::SerialRole).toString() != QString::fromLatin1(serial))
            continue;
        QStringList cells;
        for (int c = QBsListModel::ColType; c <= QBsListModel::ColLastSeen; ++c) {
            if (c != QBsListModel::ColSerial)
                cells << m->index(r, c).data().toString();
        }
        return cells.join('|');
    }
    return QString();
}

void tst_E2eKnownDevices::silentKnownDevicesStayThroughRefreshAndRestart()
{
    const QByteArray bs = serialOfType(0), rp = serialOfType(1), ct = serialOfType(4);
    QVERIFY(!bs.isEmpty() && !rp.isEmpty() && !ct.isEmpty());

    // The named device is listed before anything reported.
    QCOMPARE(rowCount(), 1);
    QCOMPARE(rowOf(NamedOnly), QStringLiteral("—|||三号机房|离线|未上报"));
    QCOMPARE(count(), QStringLiteral("在线 0 / 1"));
    refresh();
    QTRY_COMPARE_WITH_TIMEOUT(rowCount(), 4, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(count(), QStringLiteral("在线 3 / 4"), 3000);

    // The base station goes on the map, the repeater is configured from this PC; the wired host is only seen.
    QCOMPARE(m_api->AddPanoBs(QString::fromLatin1(bs), 5, 6, 40, 40, "on.png", "off.png", "mt.png", PANO_DEV_USE_NORMAL,
                              "一号"),
             0);
    {
        QByteArray serial = rp;
        serial.resize(SERIAL_BUFFER_SIZE);
        BS_CONFIG cfg = *m_api->getBsConfig(serial.data());
        cfg.Channel = 9;
        const int from = m_sim->lines().size();
        const QSiteHistory::SourceScope source(m_api->history(), "设备配置");
        QCOMPARE(m_api->setBsConfig(serial.data(), &cfg), 0);
        QVERIFY(m_sim->waitFor(QRegularExpression("applied serial=" + QString::fromLatin1(rp) + " changed=Channel=9"),
                               3000, from)
                >= 0);
    }
    QTRY_COMPARE_WITH_TIMEOUT(rowOf(bs).section('|', 3, 3), QStringLiteral("一号"), 3000);
    const QString bsRow = rowOf(bs);
    const QString rpType = rowOf(rp).section('|', 0, 2);

    // The devices fall silent: a refresh keeps every row, and they turn offline after the heartbeat limit.
    m_sim->command("silence all");
    refresh();
    QCOMPARE(rowCount(), 4);
    QTRY_COMPARE_WITH_TIMEOUT(count(), QStringLiteral("在线 0 / 4"), 15000);
    refresh();
    QTest::qWait(500);
    QCOMPARE(rowCount(), 4);
    QCOMPARE(rowOf(bs).section('|', 0, 4), bsRow.section('|', 0, 3) + "|离线");

    // A restart: the known devices are listed from what was stored, the one only seen is not.
    stopProgram();
    startProgram();
    QCOMPARE(rowCount(), 3);
    QCOMPARE(rowOf(bs), bsRow.section('|', 0, 3) + "|离线|未上报");
    QCOMPARE(rowOf(rp), rpType + "||离线|未上报");
    QCOMPARE(rowOf(ct), QString());
    QCOMPARE(count(), QStringLiteral("在线 0 / 3"));
    refresh();
    QTest::qWait(500);
    QCOMPARE(rowCount(), 3);

    // The site file carries the stored configurations and says which known device it could not carry.
    QSiteExportDlg exportDlg(m_api.get());
    QString error;
    QList<VelSiteOmission> omitted;
    QVERIFY2(exportDlg.exportTo(path("site.json"), false, &error, nullptr, &omitted), qPrintable(error));
    QFile f(path("site.json"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    SiteSnapshot file;
    QVERIFY2(SiteFile::parse(f.readAll(), &file, &error), qPrintable(error));
    QMap<QString, SiteDevice> devices;
    for (const SiteDevice &d : file.devices)
        devices.insert(d.serial, d);
    QStringList expected { QString::fromLatin1(bs), QString::fromLatin1(rp) };
    expected.sort();
    QCOMPARE(devices.keys(), expected);
    QCOMPARE(devices.value(QString::fromLatin1(rp)).fields.value("Channel"), QStringLiteral("9"));
    QCOMPARE(devices.value(QString::fromLatin1(bs)).fields.value("IPAddress"), QString::fromLatin1(SimAddr));
    QCOMPARE(omitted.size(), 1);
    QCOMPARE(omitted.first().serial, QString::fromLatin1(NamedOnly));
    QCOMPARE(omitted.first().reason, VelSiteOmission::NotReported);
    QCOMPARE(QSiteExportDlg::omissionText(omitted),
             QStringLiteral("1 台已知设备未导出：1 台（自程序启动以来未上报，也没有保存的配置）：三号机房（%1）")
                 .arg(QString::fromLatin1(NamedOnly)));

    // The import preview of a file that changes the mapped station names it and says it has not reported.
    SiteDevice &changed = file.devices[0].serial == QString::fromLatin1(bs) ? file.devices[0] : file.devices[1];
    changed.fields["Channel"] = QString::number(changed.fields.value("Channel").toInt() + 1);
    QFile out(path("changed.json"));
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(SiteFile::toJson(file));
    out.close();
    QSiteImportDlg importDlg(m_api.get());
    QVERIFY2(importDlg.loadFile(path("changed.json")), qPrintable(importDlg.lastError()));
    QStringList deviceRows;
    for (int r = 0; r < importDlg.table()->rowCount(); ++r) {
        if (importDlg.table()->item(r, 1)->text() == QStringLiteral("设备配置"))
            deviceRows << importDlg.table()->item(r, 2)->text() + "|" + importDlg.table()->item(r, 3)->text() + "|"
                    + QString::number(int(importDlg.table()->item(r, 0)->flags() & Qt::ItemIsUserCheckable));
    }
    QVERIFY2(deviceRows.contains("一号（" + QString::fromLatin1(bs) + "）|离线（未上报）|0"),
             qPrintable(deviceRows.join('\n')));
    for (const QString &row : qAsConst(deviceRows))
        QVERIFY2(!row.contains(QStringLiteral("未知设备")), qPrintable(row));

    // Back on the network, the same rows come alive and the wired host is seen again.
    m_sim->command("resume all");
    refresh();
    // The named device that never reports stays offline.
    QTRY_COMPARE_WITH_TIMEOUT(count(), QStringLiteral("在线 3 / 4"), 5000);
    QVERIFY(!rowOf(ct).isEmpty());
    QCOMPARE(rowOf(rp).section('|', 4, 4), QStringLiteral("在线"));
}

VELMS_NETNS_TEST_MAIN(tst_E2eKnownDevices)
#include "tst_E2eKnownDevices.moc"
