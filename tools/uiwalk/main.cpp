// Walks the program's pages and dialogs and saves a picture of the screen at each step:
//   uiwalk [--data-dir DIR] <zh|en> <output folder> <serial of a base station> <serial of a repeater> ...
// With --data-dir the walk works in DIR (as the program does with the option) and leaves the build's own
// application directory as it was.
// The serials are devices that report themselves (the simulator's); their dialogs are opened with their
// configurations. Pictures come from the screen itself (the X root window), not from rendering a widget.

#include "QAppDir.h"
#include "VelHalApi.h"
#include "alarms/QAlarmModel.h"
#include "common/QAlarmListDlg.h"
#include "common/QPathNoticeDlg.h"
#include "common/UiLanguage.h"
#include "devcfg/QBsCfgDlg.h"
#include "devcfg/QCtCfgDlg.h"
#include "devcfg/QDevCfgLink.h"
#include "devcfg/QDtCfgDlg.h"
#include "devcfg/QIfCfgDlg.h"
#include "devcfg/QRpCfgDlg.h"
#include "history/QSiteExportDlg.h"
#include "history/QSiteHistoryDlg.h"
#include "history/QSiteImportDlg.h"
#include "netmonitor/QNetMonitorExtendDlg.h"
#include "netmonitor/QPanoBsEditDbDlg.h"
#include "netmonitor/QPanoDeviceCfgDlg.h"
#include "settings/QSystemSettingsDlg.h"
#include "shell/MainWindow.h"
#include "terminal/QTermianlEditDlg.h"
#include "terminal/QTerminalCallItem.h"
#include "voice/QPlayerDlg.h"
#include "voice/QRecordExportDlg.h"
#include "voice/QWRecordCtrlDlg.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolTip>

#include <cstdio>
#include <functional>
#include <memory>

namespace {

QString g_out;

void settle(int ms = 400)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

void shot(const QString &name)
{
    settle();
    const QPixmap screen = QGuiApplication::primaryScreen()->grabWindow(0);
    const QString file = g_out + QLatin1Char('/') + name + QStringLiteral(".png");
    screen.save(file);
    std::printf("%s\n", qPrintable(file));
}

void clickNamed(QWidget *root, const char *name)
{
    if (auto *b = root->findChild<QAbstractButton *>(QLatin1String(name)))
        b->click();
    else
        std::printf("no button %s\n", name);
}

// Shows a dialog without its modal loop, takes the picture, closes it.
void dialogShot(QWidget *dlg, const QString &name)
{
    dlg->show();
    dlg->raise();
    dlg->activateWindow();
    shot(name);
    dlg->close();
    delete dlg;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QStringList args = app.arguments();
    const int dataDirAt = args.indexOf(QStringLiteral("--data-dir"));
    if (dataDirAt > 0 && dataDirAt + 1 < args.size()) {
        const QAppDir::Layout layout
            = QAppDir::resolve(args, QString(), QCoreApplication::applicationDirPath(), QString());
        const QString problem = QAppDir::setUp(layout);
        if (!problem.isEmpty()) {
            std::fprintf(stderr, "uiwalk: %s\n", qPrintable(problem));
            return 1;
        }
        args.erase(args.begin() + dataDirAt, args.begin() + dataDirAt + 2);
    }
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: uiwalk [--data-dir DIR] <zh|en> <folder> [serials by type: bs rp ct dt if]\n");
        return 2;
    }
    UiLanguage::install(app, UiLanguage::choose(args.at(1), QLocale::c()));
    g_out = args.at(2);
    QDir().mkpath(g_out);
    const QStringList serials = args.mid(3);

    auto api = std::make_unique<VelHalApi>();
    api->VelHalInitial();
    FacadeDevCfgLink link(api.get());
    for (const auto &t :
         { qMakePair(5u, QStringLiteral("导演")), qMakePair(12u, QStringLiteral("摄像一号机位")),
           qMakePair(27u, QStringLiteral("音频")), qMakePair(201u, QStringLiteral("舞台监督（很长的名字）")) }) {
        if (api->findNameById(t.first).isEmpty())
            api->saveTerminalInfoToDB(t.first, t.second);
    }
    if (!serials.isEmpty() && api->getPanoAllBsSrial().isEmpty()) {
        int x = 200;
        for (const QString &s : serials) {
            api->AddPanoBs(s, x, 300, 64, 64, QStringLiteral("bs_online.png"), QStringLiteral("bs_offline.png"),
                           QStringLiteral("bs_maintenance.png"), PANO_DEV_USE_NORMAL,
                           QStringLiteral("演播室 ") + s.right(4));
            x += 250;
        }
    }

    // Alarms of each state for the bar and the list: an active station, an acknowledged file fault, a cleared one.
    if (!serials.isEmpty()) {
        const quint64 failed = api->alarms()->raise(
            VelAlarmKind::RecordingFileFailed, QStringLiteral("/srv/velms/voice"),
            QStringLiteral("录音文件无法写入：/srv/velms/voice"), QStringLiteral("Read-only file system"));
        api->alarms()->acknowledge(failed);
        api->alarms()->raise(VelAlarmKind::Generic, QStringLiteral("uiwalk"), QStringLiteral("已恢复的告警"));
        api->alarms()->clear(VelAlarmKind::Generic, QStringLiteral("uiwalk"));
    }
    if (api->getReocrdStatus() == 0)
        api->openRecord();

    // Placed as the program places it at a first start: its own size, within the screen.
    auto window = std::make_unique<MainWindow>(api.get());
    window->show();
    settle(800);

    clickNamed(window.get(), "btnBsManager");
    clickNamed(window.get(), "btnRefresh");
    settle(4000);
    shot(QStringLiteral("01-device-list"));

    const QStringList kinds = { "bs", "rp", "ct", "dt", "if" };
    for (int i = 0; i < serials.size() && i < kinds.size(); ++i) {
        QWidget *dlg = nullptr;
        switch (i) {
        case 0:
            dlg = new QBsCfgDlg(serials.at(i), nullptr, &link);
            break;
        case 1:
            dlg = new QRpCfgDlg(serials.at(i), nullptr, &link);
            break;
        case 2:
            dlg = new QCtCfgDlg(serials.at(i), nullptr, &link);
            break;
        case 3:
            dlg = new QDtCfgDlg(serials.at(i), nullptr, &link);
            break;
        default:
            dlg = new QIfCfgDlg(serials.at(i), nullptr, &link);
            break;
        }
        dialogShot(dlg, QStringLiteral("02-config-%1").arg(kinds.at(i)));
    }

    clickNamed(window.get(), "btnNetCtrl");
    shot(QStringLiteral("03-network-monitor"));
    dialogShot(new QPanoBsEditDbDlg(api.get()), QStringLiteral("04-placement-list"));
    dialogShot(new QPanoDeviceCfgDlg(api.get(), serials.value(0)), QStringLiteral("05-placement-editor"));

    dialogShot(new QNetMonitorExtendDlg(api.get()), QStringLiteral("05b-monitor-window"));

    clickNamed(window.get(), "btnVoiceManager");
    shot(QStringLiteral("06-voice"));
    clickNamed(window.get(), "btnRecordManager");
    shot(QStringLiteral("06b-recordings"));
    clickNamed(window.get(), "btnLiveListen");
    shot(QStringLiteral("06c-live-listen"));
    dialogShot(new QRecordExportDlg(3), QStringLiteral("06d-recording-export"));
    {
        // A second of silence to open in the player.
        QTemporaryDir tmp;
        const QString take = tmp.filePath(QStringLiteral("2025-03-04 09-00-00 17 0 1234 5.snd"));
        QFile f(take);
        if (f.open(QIODevice::WriteOnly))
            f.write(QByteArray(32000, '\0'));
        f.close();
        dialogShot(new QPlayerDlg(take), QStringLiteral("06e-player"));
    }
    dialogShot(
        new QPathNoticeDlg(QCoreApplication::translate("QWRecordManagerDlg",
                                                       "没有可以打开文件夹的文件管理器。录音文件在下面的文件夹中，"
                                                       "可复制路径后自行打开："),
                           QAppDir::path() + QStringLiteral("/17")),
        QStringLiteral("06f-open-folder-notice"));

    clickNamed(window.get(), "tbtnTerminalManager");
    shot(QStringLiteral("07-terminals"));
    // The long name's tooltip over its elided tile.
    for (QTerminalCallItem *tile : window->findChildren<QTerminalCallItem *>()) {
        if (tile->fullName().size() > 12) {
            QToolTip::showText(tile->mapToGlobal(QPoint(20, 20)), tile->fullName(), tile);
            shot(QStringLiteral("07b-terminal-long-name-tooltip"));
            QToolTip::hideText();
        }
    }
    dialogShot(new QTermianlEditDlg, QStringLiteral("08-terminal-add"));

    if (!serials.isEmpty()) {
        // The warning a malformed address brings, over its dialog: taken inside the box's own modal loop.
        auto *dlg = new QBsCfgDlg(serials.at(0), nullptr, &link);
        dlg->findChild<QLineEdit *>(QStringLiteral("editGateway"))->setText(QStringLiteral("192.168.1.300"));
        dlg->show();
        settle();
        QTimer::singleShot(300, [] {
            shot(QStringLiteral("09-message-box"));
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()))
                box->done(QMessageBox::Ok);
        });
        dlg->findChild<QPushButton *>(QStringLiteral("btnSet"))->click();
        shot(QStringLiteral("09b-focus-on-the-field"));
        dlg->close();
        delete dlg;
    }

    // The system settings, one picture per section.
    if (QSystemSettingsDlg *settings = window->openSystemSettings()) {
        auto *sections = settings->findChild<QListWidget *>(QStringLiteral("listSections"));
        for (int i = 0; sections && i < sections->count(); ++i) {
            sections->setCurrentRow(i);
            shot(QStringLiteral("10-settings-%1").arg(i + 1));
        }
        settings->close();
    }
    {
        auto *history = new QSiteHistoryDlg(api->history());
        history->setDeviceNames(MainWindow::knownDeviceNames(api.get()));
        dialogShot(history, QStringLiteral("11-site-history"));
    }
    dialogShot(new QSiteExportDlg(api.get()), QStringLiteral("12-site-export"));
    dialogShot(new QSiteImportDlg(api.get()), QStringLiteral("13-site-import"));

    // Raised now: the station's first report, long before, would have cleared it.
    if (!serials.isEmpty())
        api->alarms()->raise(VelAlarmKind::StationOffline, serials.first(),
                             QStringLiteral("基站 %1 离线").arg(serials.first()));
    shot(QStringLiteral("14-alarm-bar"));
    if (QAlarmListDlg *alarms = window->openAlarmList()) {
        alarms->move(window->geometry().center() - alarms->rect().center());
        shot(QStringLiteral("15-alarm-list"));
        alarms->close();
    }
    // The questions before recording stops and before the program closes (not modal loops: taken as they stand).
    clickNamed(window.get(), "btnVoiceManager");
    clickNamed(window.get(), "btnRecordCtrl");
    if (auto *ctrl = window->findChild<QWRecordCtrlDlg *>()) {
        clickNamed(ctrl, "btnVoiceRecordCtrl");
        shot(QStringLiteral("16-stop-recording-question"));
        if (auto *box = window->findChild<QMessageBox *>())
            box->button(QMessageBox::No)->click();
    }
    // Maximised: the available area, no more (without a window manager the window fills it itself).
    clickNamed(window.get(), "btnMax");
    settle(800);
    shot(QStringLiteral("16b-maximised"));
    clickNamed(window.get(), "btnMax");
    settle(800);
    window->requestClose();
    shot(QStringLiteral("17-close-question"));
    if (auto *box = window->findChild<QMessageBox *>())
        box->button(QMessageBox::No)->click();
    settle();

    window.reset();
    return 0;
}
