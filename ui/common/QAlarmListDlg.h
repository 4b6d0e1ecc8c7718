#pragma once

#include "Clock.h"
#include "QAlarmBar.h"

#include <QDialog>
#include <QTimer>

class QSiteHistory;
class QTableWidget;
class QPushButton;

// The alarm list: every active alarm (acknowledged or not) with its name, serial, kind, start, duration and
// state, and the ones cleared within the last "alarms/clearedKeepMinutes" (default 60, 0-1440) greyed below.
// Acknowledging one or all is recorded in the site history with the operator. A double click on a station's
// alarm asks for the station on the map (the shell shows it); 打开配置 for its configuration.
class QAlarmListDlg : public QDialog
{
    Q_OBJECT
public:
    static constexpr const char *ClearedKeepKey = "alarms/clearedKeepMinutes";
    static constexpr int DefaultClearedKeepMinutes = 60;
    static constexpr int MaxClearedKeepMinutes = 24 * 60;
    enum Column { ColName, ColSerial, ColKind, ColSince, ColDuration, ColState, ColumnCount };

    // alarms and history: the library's (not owned, never null); names: never empty.
    QAlarmListDlg(QAlarmModel *alarms, QSiteHistory *history, QAlarmBar::NameLookup names, QWidget *parent = nullptr);

    // The time of the durations and of the greyed window; the system clock unless replaced (never null).
    void setClock(const Clock *clock);
    QTableWidget *table() const { return m_table; }
    // The alarm of a row; 0 for none.
    quint64 alarmIdAt(int row) const;
    // Acknowledges the alarm and records who did: false when it was not active and unacknowledged.
    bool acknowledge(quint64 id);
    // How many were acknowledged.
    int acknowledgeAll();

signals:
    void stationRequested(const QString &serial);
    void configureRequested(const QString &serial);

private:
    void fill();
    void updateButtons();
    // The station of the one selected row; empty when none or not a station's alarm.
    QString selectedStation() const;

    QAlarmModel *m_alarms;
    QSiteHistory *m_history;
    QAlarmBar::NameLookup m_names;
    const Clock *m_clock = Clock::system();
    QTableWidget *m_table;
    QPushButton *m_btnAcknowledge;
    QPushButton *m_btnAcknowledgeAll;
    QPushButton *m_btnConfigure;
    QTimer m_tick;
};
