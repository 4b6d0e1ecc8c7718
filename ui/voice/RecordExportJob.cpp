#include "RecordExportJob.h"

QRecordExportJob::QRecordExportJob(QList<RecordingExport::Item> items, RecordingExport::Format format, bool merged,
                                   QString target, QObject *parent)
    : QObject(parent)
    , m_items(std::move(items))
    , m_format(format)
    , m_merged(merged)
    , m_target(std::move(target))
{
}

QRecordExportJob::~QRecordExportJob()
{
    if (m_thread) {
        // Leaving while the worker runs: it stops at its next chunk and removes what it wrote.
        m_cancel.store(true);
        m_thread->wait();
        delete m_thread;
    }
}

bool QRecordExportJob::isRunning() const
{
    return m_thread && m_thread->isRunning();
}

void QRecordExportJob::start()
{
    if (m_thread)
        return;
    m_thread = QThread::create([this] {
        const auto progress = [this](qint64 done, qint64 total) {
            m_done.store(done);
            m_total.store(total);
        };
        // m_outcome is read on the GUI thread only after finished, which the thread's end orders after this.
        m_outcome = m_merged ? RecordingExport::exportMerged(m_items, m_format, m_target, &m_cancel, progress)
                             : RecordingExport::exportSeparate(m_items, m_format, m_target, &m_cancel, progress);
    });
    connect(m_thread, &QThread::finished, this, &QRecordExportJob::finished);
    m_thread->start();
}
