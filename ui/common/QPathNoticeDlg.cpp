/*
 * Shows a message over a read-only path field with a copy button, and closes on OK. The field is
 * the only place the path is kept: path() and copyPath() both read it, so they give the path with
 * native separators (on Windows "C:/data" becomes "C:\data"), not the string passed in.
 */
#include "QPathNoticeDlg.h"

#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

QPathNoticeDlg::QPathNoticeDlg(const QString &message, const QString &path, QWidget *parent)
    : QDialog(parent)
    , m_path(new QLineEdit(QDir::toNativeSeparators(path), this))
    , m_copy(new QPushButton(tr("复制路径"), this))
{
    setWindowTitle(tr("提示"));
    auto *layout = new QVBoxLayout(this);
    auto *text = new QLabel(message, this);
    text->setWordWrap(true);
    layout->addWidget(text);

    auto *row = new QHBoxLayout;
    m_path->setObjectName(QStringLiteral("pathField"));
    m_path->setReadOnly(true);
    // Wide enough for a usual data directory; a longer path scrolls in the field.
    m_path->setMinimumWidth(m_path->fontMetrics().horizontalAdvance(QLatin1Char('x')) * 60);
    row->addWidget(m_path, 1);
    m_copy->setObjectName(QStringLiteral("btnCopyPath"));
    // Push buttons in a dialog are auto-default, so this one would take Enter while it has the
    // focus; switched off, Enter stays with OK.
    m_copy->setAutoDefault(false);
    connect(m_copy, &QPushButton::clicked, this, &QPathNoticeDlg::copyPath);
    row->addWidget(m_copy);
    layout->addLayout(row);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    buttons->button(QDialogButtonBox::Ok)->setText(tr("确定"));
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
    setTabOrder(m_path, m_copy);
    setTabOrder(m_copy, buttons->button(QDialogButtonBox::Ok));
}

QString QPathNoticeDlg::path() const
{
    return m_path->text();
}

void QPathNoticeDlg::copyPath()
{
    QApplication::clipboard()->setText(m_path->text());
    // The new caption confirms the copy and stays; another click copies again.
    m_copy->setText(tr("已复制"));
}
