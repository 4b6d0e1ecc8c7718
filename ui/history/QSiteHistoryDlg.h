#pragma once

#include "HistoryFrame.h"
#include "history/QSiteHistory.h"

#include <QHash>

class QComboBox;
class QDateTimeEdit;
class QLineEdit;
class QTableWidget;

// 操作记录: the site's history between two times, filtered by kind, device and operator, one row per changed
// field with the dialogs' field names, and export of what is shown to CSV.
class QSiteHistoryDlg : public QHistoryFrameDlg
{
    Q_OBJECT
public:
    explicit QSiteHistoryDlg(QSiteHistory *history, QWidget *parent = nullptr);

    void setRange(const QDateTime &from, const QDateTime &to);
    // Device names (serial in upper case → name, from the name table and the map) shown beside the serials;
    // the table is filled again with them.
    void setDeviceNames(const QHash<QString, QString> &names);
    // Filters: an empty text is any; kind is one of QSiteHistory's kind names.
    void setFilters(const QString &kind, const QString &object, const QString &operatorName);
    // Runs the query and fills the table.
    void search();
    // Writes what the table shows; false with the reason shown to the operator.
    bool exportCsv(const QString &path, QString *error = nullptr);
    QTableWidget *table() const { return m_table; }

private:
    void onExportClicked();
    QSiteHistory::Filter filter() const;

    QSiteHistory *m_history;
    QDateTimeEdit *m_from;
    QDateTimeEdit *m_to;
    QComboBox *m_kind;
    QLineEdit *m_object;
    QLineEdit *m_operator;
    QTableWidget *m_table;
    QList<HistoryEntry> m_shown;
    QHash<QString, QString> m_names;
};
