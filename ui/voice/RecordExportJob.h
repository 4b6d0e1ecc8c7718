#pragma once

#include "RecordingExport.h"

#include <QObject>
#include <QThread>

#include <atomic>

// One export on a worker thread of its own. The worker only reads files and writes the target; progress
// and the cancel request cross between the threads as atomics, the result arrives on the GUI thread with
// finished().
class QRecordExportJob : public QObject
{
    Q_OBJECT
public:
    QRecordExportJob(QList<RecordingExport::Item> items, RecordingExport::Format format, bool merged,
                     QString target, QObject *parent = nullptr);
    ~QRecordExportJob() override;

    void start();
    void cancel() { m_cancel.store(true); }
    bool isRunning() const;
    // Samples done and in all, as last reported by the worker.
    qint64 done() const { return m_done.load(); }
    qint64 total() const { return m_total.load(); }
    RecordingExport::Outcome outcome() const { return m_outcome; }

signals:
    void finished();

private:
    QList<RecordingExport::Item> m_items;
    RecordingExport::Format m_format;
    bool m_merged;
    QString m_target;
    std::atomic<bool> m_cancel { false };
    std::atomic<qint64> m_done { 0 };
    std::atomic<qint64> m_total { 0 };
    RecordingExport::Outcome m_outcome;
    QThread *m_thread = nullptr;
};
Q_DECLARE_METATYPE(RecordingExport::Outcome)
