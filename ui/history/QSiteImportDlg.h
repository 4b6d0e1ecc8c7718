#pragma once

#include "HistoryFrame.h"
#include "history/QSiteRestore.h"

#include <QHash>

class QLabel;
class QPushButton;
class QTableWidget;
class VelHalApi;

// 导入站点配置: reads a site file (or a zip made by the export), shows before anything is sent what would
// change (device by device and field by field, current and file values; devices offline or unknown;
// terminals and placements added or removed), applies the lines the operator keeps checked and shows per
// device whether its next report confirmed the values. Settings that can delete recordings or stop recording
// are unticked and, where they would, red with what they would do.
class QSiteImportDlg : public QHistoryFrameDlg
{
    Q_OBJECT
public:
    explicit QSiteImportDlg(VelHalApi *api, int confirmTimeoutMs = QSiteRestore::DefaultConfirmTimeoutMs,
                            QWidget *parent = nullptr);

    // Reads and checks the file and fills the preview; false with the problem shown (and in lastError()),
    // the preview then empty and nothing can be applied.
    bool loadFile(const QString &path);
    QString lastError() const { return m_error; }
    // Checks or unchecks the line of an object (serial or terminal ID); false when there is none.
    bool setSelected(const QString &object, bool selected);
    // Applies the checked lines. Checked lines that would delete recordings or stop recording are listed in a
    // confirmation box first ("confirmRisks"); only its 仍然应用 applies them.
    void apply();

    QTableWidget *table() const { return m_table; }
    QSiteRestore *restore() const { return m_restore; }
    // The result column's text of an object's line.
    QString resultOf(const QString &object) const;

    static constexpr int ColumnResult = 7;

private:
    void onOpenClicked();
    void onItemChanged(int index, int outcome);
    void fill();
    QString objectText(const RestoreItem &item) const;
    void startRestore();
    QString finishedText() const;

    VelHalApi *m_api;
    QSiteRestore *m_restore;
    QList<RestoreItem> m_plan;
    // Device names by upper-case serial, for the preview.
    QHash<QString, QString> m_names;
    QString m_fileName;
    QString m_error;
    QLabel *m_summary;
    QTableWidget *m_table;
    QPushButton *m_apply;
};
