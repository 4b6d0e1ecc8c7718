#pragma once

#include "Clock.h"
#include "RecordExportJob.h"
#include "RecordFilter.h"

#include <QDateTime>
#include <QWidget>

#include <functional>

class VelHalApi;
namespace Ui {
class QWRecordManagerDlg;
}

class QComboBox;
class QLabel;
class QLineEdit;
class QNameTable;
class QPcmOutput;
class QPoint;
class QRecordDb;
class QRecordExportJob;

// Recording manager: searches the recording index by time (presets or a range) and by device, type, zone
// and group, and lists one row per recording with the station's name, length and size; the context menu
// plays, opens the folder of, exports or deletes the selected recordings.
class QWRecordManagerDlg : public QWidget
{
    Q_OBJECT
public:
    // api: the library facade (not owned, never null).
    explicit QWRecordManagerDlg(VelHalApi *api, QWidget *parent = nullptr);
    ~QWRecordManagerDlg() override;

    // Exports the selected recordings without asking (the export action asks for these first). The result
    // comes with exportFinished; false when nothing is selected or an export is already running.
    bool exportSelected(RecordingExport::Format format, bool merged, const QString &target);
    bool isExporting() const { return m_export != nullptr; }
    // The wall clock the ranges are computed from (not owned, never null; production: the system's). Resets
    // the range.
    void setClock(const Clock *clock);
    // Makes the sound output of each playing (owned by the player); empty: the system's default audio output.
    using OutputFactory = std::function<QPcmOutput *()>;
    void setAudioOutputs(OutputFactory outputs);
    // Plays the recording of a row (a double click does); nothing for a row out of range.
    void playRow(int row);

signals:
    void exportFinished(const RecordingExport::Outcome &outcome);

public slots:
    void on_btnSearch_clicked();
    void on_tableWidget_customContextMenuRequested(QPoint pos);
    void on_actPlay_triggered();
    void on_actOpen_triggered();
    void on_actDelte_triggered();
    void on_actExport_triggered();
    // Enters the recording files without rows into the index again, then searches anew.
    void rebuildIndex();

protected:
    void showEvent(QShowEvent *event) override;

private:
    enum Column { ColName, ColDevID, ColType, ColZoneMagic, ColGroupID, ColTime, ColDuration, ColSize, ColumnCount };

    // Path of the recording a row shows; empty for a row below 0 or one whose values are not in the
    // exact form of the index (such a row names no file).
    QString recordingPath(int row) const;
    // The index value behind a cell (the type column shows text, the row keeps the number).
    QString rawCell(int row, int column) const;
    // Removes the row's file, then its index entry. False when the file could not be deleted (its entry then
    // stays too) or the entry could not be removed.
    bool deleteRecording(int row);
    void warnNoFile();
    QList<int> selectedRows() const;
    void buildFilters();
    void fillDevices();
    void applyPreset(int index);
    void setRange(const QPair<QDateTime, QDateTime> &range);
    RecordFilter::Filter currentFilter() const;
    void updateTotals();
    void onExportDone();
    void appendRow(int devID, int type, int zoneMagic, int groupID, const QString &time, qint64 bytes);
    // The row showing the recording file at `path`; -1 when none does.
    int rowOfPath(const QString &path) const;
    void onRecordingOpened(const QString &path);
    void onRecordingClosed(const QString &path);

    Ui::QWRecordManagerDlg *ui;
    VelHalApi *m_api;
    QRecordDb *index;
    QNameTable *m_nameTable;
    QComboBox *m_preset = nullptr;
    QComboBox *m_device = nullptr;
    QComboBox *m_type = nullptr;
    QLineEdit *m_zone = nullptr;
    QLineEdit *m_group = nullptr;
    QLabel *m_totals = nullptr;
    QLabel *m_exportStatus = nullptr;
    QLabel *m_indexStatus = nullptr;
    // The range last put into the edits by the page itself: while the edits still show it, a search
    // recomputes it from the clock, so a page left open for days still finds today's talks.
    QPair<QDateTime, QDateTime> m_autoRange;
    int m_autoPreset = -1;
    QRecordExportJob *m_export = nullptr;
    const Clock *m_clock;
    OutputFactory m_outputs;
    QDateTime now() const;
};
