/*
 * Collects the number and name of a terminal and hands them back once the number has passed its
 * checks. The add button's slot passes the typed text and the taken IDs to idProblem: a returned
 * message appears in the dialog, which stays open, while an empty one lets the slot keep both
 * values and accept. The caller sets the taken IDs before running the dialog and reads the values
 * after it was accepted.
 */
#include "QTermianlEditDlg.h"
#include "ui_QTermianlEditDlg.h"

#include <QLabel>
#include <QMouseEvent>

#include "registry/QTerminalManager.h"

QTermianlEditDlg::QTermianlEditDlg(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::QTermianlEditDlg)
{
    // The two buttons accept and reject through their by-name slots, once each.
    ui->setupUi(this);
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    placeFramelessPanelOnShow(this);
    // Hidden until the first refusal, so the layout gives it no room before that.
    m_errorLabel = new QLabel(this);
    m_errorLabel->setObjectName(QStringLiteral("labelError"));
    m_errorLabel->setStyleSheet(QStringLiteral("color: rgb(192, 48, 48);"));
    m_errorLabel->setWordWrap(true);
    m_errorLabel->hide();
    ui->verticalLayout->addWidget(m_errorLabel);
    // Enter adds, Esc closes (QDialog's own handling once the add button is the default).
    ui->btnAdd->setDefault(true);
    ui->btnAdd->setAutoDefault(true);
    ui->btnClose->setAutoDefault(false);
    ui->btnClose->setToolTip(tr("关闭"));
    ui->editDevID->setMaxLength(12);
    ui->editDevID->setPlaceholderText(tr("%1–%2").arg(MinTerminalId).arg(MaxTerminalId));
    ui->editDevID->setToolTip(tr("终端编号，%1 到 %2").arg(MinTerminalId).arg(MaxTerminalId));
    ui->editName->setMaxLength(64);
    setTabOrder(ui->editDevID, ui->editName);
    setTabOrder(ui->editName, ui->btnAdd);
    ui->editDevID->setFocus();
}

// The first failing check decides the message: empty, not a number, out of range, taken. With 7
// taken, "abc" stops at the conversion, 300 at the range, and " 7 " is trimmed and reported as
// taken.
QString QTermianlEditDlg::idProblem(const QString &text, const QSet<int> &taken)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return tr("请输入设备编号。");
    bool ok = false;
    // Parsed as 64 bits: the field's twelve characters allow 999999999999, which a 32-bit int
    // could not hold.
    const qlonglong id = trimmed.toLongLong(&ok, 10);
    if (!ok)
        return tr("设备编号“%1”无效：请输入 %2 到 %3 之间的整数。").arg(trimmed).arg(MinTerminalId).arg(MaxTerminalId);
    // The call-control record carries one byte per terminal: a larger number would switch another terminal.
    if (!isTerminalIdInRange(id))
        return tr("设备编号 %1 超出范围：终端编号为 %2 到 %3。").arg(trimmed).arg(MinTerminalId).arg(MaxTerminalId);
    if (taken.contains(id))
        return tr("设备编号 %1 已存在：请换一个编号，或先删除已有的终端。").arg(id);
    return QString();
}

QTermianlEditDlg::~QTermianlEditDlg()
{
    delete ui;
}

void QTermianlEditDlg::on_btnAdd_clicked()
{
    const QString problem = idProblem(ui->editDevID->text(), m_takenIds);
    if (!problem.isEmpty()) {
        m_errorLabel->setText(problem);
        m_errorLabel->show();
        // The refused number is selected, so typing replaces it.
        ui->editDevID->setFocus();
        ui->editDevID->selectAll();
        return;
    }
    // Converted without a check, because idProblem has just accepted this same text.
    ID = ui->editDevID->text().trimmed().toInt();
    name = ui->editName->text();
    accept();
}

void QTermianlEditDlg::on_btnClose_clicked()
{
    reject();
}

void QTermianlEditDlg::paintEvent(QPaintEvent *)
{
    paintFramelessPanel(this, isMaximized());
}

void QTermianlEditDlg::mousePressEvent(QMouseEvent *event)
{
    m_drag.press(event);
    QDialog::mousePressEvent(event);
}

void QTermianlEditDlg::mouseMoveEvent(QMouseEvent *event)
{
    m_drag.move(this, event);
    QDialog::mouseMoveEvent(event);
}

void QTermianlEditDlg::mouseReleaseEvent(QMouseEvent *event)
{
    m_drag.release(event);
    QDialog::mouseReleaseEvent(event);
}
