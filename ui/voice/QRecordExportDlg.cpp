#include "QRecordExportDlg.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QVBoxLayout>

QRecordExportDlg::QRecordExportDlg(int count, QWidget *parent)
    : QDialog(parent)
    , m_format(new QComboBox(this))
    , m_separate(new QRadioButton(tr("每条录音一个文件"), this))
    , m_merged(new QRadioButton(tr("按时间顺序合并为一个文件"), this))
    , m_target(new QLineEdit(this))
{
    setWindowTitle(tr("导出录音"));
    m_format->setObjectName(QStringLiteral("comboFormat"));
    m_format->addItem(tr("WAV (无损)"), int(RecordingExport::Wav));
    m_format->addItem(tr("FLAC (无损压缩)"), int(RecordingExport::Flac));
    m_format->addItem(tr("Ogg/Opus (有损压缩)"), int(RecordingExport::OggOpus));
    m_separate->setChecked(true);
    m_target->setObjectName(QStringLiteral("editTarget"));
    // The desktop's music folder where there is one, else the home directory.
    const QString music = QStandardPaths::writableLocation(QStandardPaths::MusicLocation);
    m_target->setText(QFileInfo(music).isDir() ? music : QDir::homePath());
    auto *browseButton = new QPushButton(tr("浏览..."), this);
    connect(browseButton, &QPushButton::clicked, this, &QRecordExportDlg::browse);

    auto *form = new QFormLayout;
    form->addRow(new QLabel(tr("已选中 %1 条录音").arg(count), this));
    form->addRow(tr("格式"), m_format);
    form->addRow(tr("方式"), m_separate);
    form->addRow(QString(), m_merged);
    auto *targetRow = new QHBoxLayout;
    targetRow->addWidget(m_target, 1);
    targetRow->addWidget(browseButton);
    form->addRow(tr("保存到"), targetRow);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(tr("导出"));
    buttons->button(QDialogButtonBox::Cancel)->setText(tr("取消"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QRecordExportDlg::check);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    setMinimumWidth(460);
}

RecordingExport::Format QRecordExportDlg::format() const
{
    return RecordingExport::Format(m_format->currentData().toInt());
}

bool QRecordExportDlg::merged() const
{
    return m_merged->isChecked();
}

QString QRecordExportDlg::target() const
{
    return m_target->text().trimmed();
}

void QRecordExportDlg::browse()
{
    if (merged()) {
        const QString ext = RecordingExport::extension(format());
        const QString file = QFileDialog::getSaveFileName(this, tr("导出为"), target(),
                                                          tr("音频文件 (*.%1)").arg(ext));
        if (!file.isEmpty())
            m_target->setText(QFileInfo(file).suffix().isEmpty() ? file + QLatin1Char('.') + ext : file);
    } else {
        const QString dir = QFileDialog::getExistingDirectory(this, tr("导出到文件夹"), target());
        if (!dir.isEmpty())
            m_target->setText(dir);
    }
}

void QRecordExportDlg::check()
{
    const QString t = target();
    if (t.isEmpty() || (!merged() && !QFileInfo(t).isDir()) || (merged() && QFileInfo(t).isDir())) {
        QMessageBox::warning(this, tr("导出录音"),
                             merged() ? tr("请选择要保存的文件名。") : tr("请选择一个已存在的文件夹。"));
        return;
    }
    accept();
}
