/*
 * Turns a dialog's name into the dialog itself, filled from one Context, so that tests can loop
 * over names without knowing the constructors. An exact comparison picks the class, and the shared
 * tail then makes the dialog delete itself on closing and shows it. The strings here must stay the
 * same as those in Names in the header.
 */
#include "EveryDialog.h"

#include "VelHalApi.h"
#include "common/QPathNoticeDlg.h"
#include "devcfg/QBsCfgDlg.h"
#include "devcfg/QCtCfgDlg.h"
#include "devcfg/QDevCfgLink.h"
#include "devcfg/QDtCfgDlg.h"
#include "devcfg/QIfCfgDlg.h"
#include "devcfg/QRpCfgDlg.h"
#include "history/QSiteExportDlg.h"
#include "history/QSiteHistoryDlg.h"
#include "history/QSiteImportDlg.h"
#include "history/QSiteRestore.h"
#include "netmonitor/QNetMonitorExtendDlg.h"
#include "netmonitor/QPanoBsEditDbDlg.h"
#include "netmonitor/QPanoDeviceCfgDlg.h"
#include "terminal/QTermianlEditDlg.h"
#include "voice/QPlayerDlg.h"
#include "voice/QRecordExportDlg.h"

namespace EveryDialog {

QDialog *build(const QString &which, const Context &c)
{
    // Stays null when no name matches, which lets a caller try this function first and then handle
    // names of its own.
    QDialog *dlg = nullptr;
    // The match is case-sensitive. Mind the argument order when adding a branch: the device
    // dialogs take the window before the link, while those built on the API take the window last.
    if (which == QLatin1String("add terminal"))
        dlg = new QTermianlEditDlg(c.window);
    else if (which == QLatin1String("player"))
        dlg = new QPlayerDlg(c.recording, c.window);
    else if (which == QLatin1String("recording export"))
        dlg = new QRecordExportDlg(3, c.window);
    else if (which == QLatin1String("folder path"))
        dlg = new QPathNoticeDlg(QStringLiteral("没有文件管理器"), c.folder, c.window);
    else if (which == QLatin1String("site history"))
        dlg = new QSiteHistoryDlg(c.api->history(), c.window);
    else if (which == QLatin1String("site export"))
        dlg = new QSiteExportDlg(c.api, c.window);
    else if (which == QLatin1String("site import"))
        dlg = new QSiteImportDlg(c.api, QSiteRestore::DefaultConfirmTimeoutMs, c.window);
    else if (which == QLatin1String("placement list"))
        dlg = new QPanoBsEditDbDlg(c.api, c.window);
    else if (which == QLatin1String("placement editor"))
        dlg = new QPanoDeviceCfgDlg(c.api, c.serial, c.window);
    else if (which == QLatin1String("monitor window"))
        dlg = new QNetMonitorExtendDlg(c.api, c.window);
    else if (which == QLatin1String("base station"))
        dlg = new QBsCfgDlg(c.serial, c.window, c.link);
    else if (which == QLatin1String("repeater"))
        dlg = new QRpCfgDlg(c.serial, c.window, c.link);
    else if (which == QLatin1String("controller"))
        dlg = new QCtCfgDlg(c.serial, c.window, c.link);
    else if (which == QLatin1String("talk terminal"))
        dlg = new QDtCfgDlg(c.serial, c.window, c.link);
    else if (which == QLatin1String("interface"))
        dlg = new QIfCfgDlg(c.serial, c.window, c.link);
    if (dlg) {
        // Closing destroys the dialog, so a caller that looks at it afterwards should hold it in a
        // QPointer.
        dlg->setAttribute(Qt::WA_DeleteOnClose);
        // show returns at once, unlike exec, so the caller can go on to drive the dialog.
        dlg->show();
    }
    return dlg;
}

} // namespace EveryDialog
