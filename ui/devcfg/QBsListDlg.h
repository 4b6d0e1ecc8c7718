#pragma once

#include "QBsListModel.h"
#include "VelHalDef.h"

#include <QModelIndex>
#include <QTimer>
#include <QWidget>

namespace Ui {
class QBsListDlg;
}
class QNameTable;
class QDevCfgLink;
class QDevCfgDlgBase;
class QLabel;

// The device-management page: one row per known device (updated in place by its reports), faults first,
// sortable by any column, filtered by the search field, with the online count above; refresh asks the
// network again (no known device leaves the list), double click or Enter configures the device of the row, Esc
// clears the search.
class QBsListDlg : public QWidget
{
    Q_OBJECT
public:
    // link: where configurations and reports come from and go to (not owned, never null).
    QBsListDlg(QWidget *parent, QDevCfgLink *link, QBsListModel::Timing timing = QBsListModel::Timing(),
               std::function<qint64()> clock = {});
    ~QBsListDlg() override;

    QBsListModel *model() const { return m_model; }

    // Another page pointing at a device (the map's station details): its row selected and in view, a search
    // that hides it cleared; false when the device is not on the list.
    bool showDevice(const QString &serial);
    // The same, then its configuration opened as a double click on the row would.
    bool configureDevice(const QString &serial);
    // The window shows another page instead (false) or this one again (true): while it is not shown the list
    // does not ask the registry for its stations every second, and it is brought up to date when shown again.
    void setPageShown(bool shown);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

public slots:
    void on_reportBsConfig(char *pSerial, PBS_CONFIG pCfg);
    // Shows what the link reports about input it ignores: full registry, voice of unknown devices,
    // stations whose address changed (spoofing signs).
    void showLinkNotes(quint64 reportsIgnored, quint64 voiceForUnknownDevId, quint64 stationAddressChanges);

    // Reads the link's counters into the notes beside the refresh button.
    void refreshLinkNotes();

private slots:
    void on_tableBsList_doubleClicked(QModelIndex index);
    void on_btnRefresh_clicked();

private:
    // The dialog of the device type, or none for the types without one.
    QDevCfgDlgBase *createDialog(int devType, const QString &serial, QDevCfgLink *link);
    void selectSerial(const QString &serial);
    // The count above the list and the note over an empty search result.
    void updateCounts();

    Ui::QBsListDlg *ui;
    QNameTable *m_nameTable = nullptr;
    QDevCfgLink *m_link;
    QBsListModel *m_model;
    QBsListProxy *m_proxy;
    QTimer m_notesTimer;
    QLabel *m_noMatch = nullptr;
};
