#pragma once

#include "common/QSettingsSection.h"

class QCheckBox;
class QLabel;

// The program's own section of the 系统设置 dialog: where the data lives (read-only), the receive buffer the
// link obtained, and whether terminal call-control statuses are restored at start.
class QGeneralSettingsSection : public QSettingsSection
{
    Q_OBJECT
public:
    // dataDir, granted and wanted are shown as they are (bytes; granted 0 while the link is not up).
    QGeneralSettingsSection(const QString &dataDir, int granted, int wanted, QWidget *parent = nullptr);

    QString title() const override;
    void load(SettingsStore &store) override;
    void apply(SettingsStore &store) override;

    // "32 MB" style text of a byte count: MB from 1 MB up (one decimal unless whole), else KB, else bytes.
    static QString byteText(qint64 bytes);
    // The receive-buffer line: the figure obtained and, when short of the figure wanted, both.
    static QString receiveBufferText(int granted, int wanted);

private:
    QLabel *m_dataDir = nullptr;
    QLabel *m_receiveBuffer = nullptr;
    QCheckBox *m_restoreStatus = nullptr;
};
