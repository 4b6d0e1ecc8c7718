/*
 * Builds a frameless dialog with its own header and lets the operator move it, since without a
 * system title bar the window manager offers nothing to drag. The constructor stacks a fixed
 * header over a content area, whose layout derived dialogs or callers fill. A left press on the
 * header records where the window was gripped, moves keep that grip under the pointer, and a
 * release ends the drag.
 */
#include "HistoryFrame.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

QHistoryFrameDlg::QHistoryFrameDlg(const QString &objectName, const QString &title, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(objectName);
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setWindowTitle(title);
    // The object name limits the white background and the border to the dialog itself; the other
    // rules reach the widgets placed inside it. The name must therefore be usable as a style sheet
    // ID.
    setStyleSheet(QStringLiteral("QDialog#%1{background-color: rgb(255, 255, 255);border: 1px solid rgb(194, 194, 194);}"
                                 "QWidget#historyHeader{background-color: rgb(229, 229, 229);}"
                                 "QTableWidget{border: 1px solid rgb(229, 229, 229);}"
                                 "QHeaderView::section{background-color: rgb(240, 244, 250);border: 1px solid rgb(229, 229, 229);"
                                 "padding: 4px;font-weight: bold;}")
                      .arg(objectName));
    auto *outer = new QVBoxLayout(this);
    // Leaves the dialog's one-pixel border visible; with no margin the header would cover it at
    // the top and the sides.
    outer->setContentsMargins(1, 1, 1, 1);
    outer->setSpacing(0);
    m_header = new QWidget(this);
    m_header->setObjectName(QStringLiteral("historyHeader"));
    m_header->setAttribute(Qt::WA_StyledBackground);
    m_header->setFixedHeight(40);
    auto *h = new QHBoxLayout(m_header);
    h->setContentsMargins(12, 0, 8, 0);
    auto *label = new QLabel(title, m_header);
    label->setStyleSheet(QStringLiteral("font-size: 15px;"));
    h->addWidget(label);
    h->addStretch();
    auto *close = new QPushButton(m_header);
    close->setObjectName(QStringLiteral("btnClose"));
    close->setFixedSize(25, 25);
    close->setToolTip(tr("关闭"));
    // Esc closes; Enter belongs to the dialog's own button.
    close->setAutoDefault(false);
    close->setStyleSheet(QStringLiteral("QPushButton#btnClose {background-image: url(:/images/images/btnClose_1.png);"
                                        "border: none; }QPushButton#btnClose:hover {background-image: "
                                        "url(:/images/images/btnCloseHover_1.png);}"));
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    h->addWidget(close);
    outer->addWidget(m_header);
    auto *content = new QWidget(this);
    m_body = new QVBoxLayout(content);
    m_body->setContentsMargins(14, 12, 14, 12);
    outer->addWidget(content, 1);
}

// The one argument fills all four %1 marks, so "btnExport" gives rules for QPushButton#btnExport
// and its three states. The name must match the button's object name, or none of the rules
// applies.
QPushButton *QHistoryFrameDlg::styledButton(const QString &text, const QString &objectName, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(objectName);
    b->setMinimumSize(96, 30);
    // border-image stretches the dialogs' 75-pixel button image to longer texts.
    b->setStyleSheet(QStringLiteral("QPushButton#%1 {border-image: url(:/images/images/btnUnselected.png); "
                                    "padding: 0 10px;}QPushButton#%1:hover {border-image: "
                                    "url(:/images/images/btnHover.png);}QPushButton#%1:pressed {border-image: "
                                    "url(:/images/images/btnSelected.png);color: rgb(255, 255, 255);}"
                                    "QPushButton#%1:disabled {color: rgb(160, 160, 160);}")
                         .arg(objectName));
    return b;
}

void QHistoryFrameDlg::mousePressEvent(QMouseEvent *event)
{
    // The header is a direct child, so its geometry and the event position are both in the
    // dialog's coordinates.
    if (event->button() == Qt::LeftButton && m_header->geometry().contains(event->pos())) {
        m_dragging = true;
        // Gripped at (510, 320) with the window at (500, 300), the offset is (10, 20); a move to
        // (610, 350) then puts the window at (600, 330).
        m_dragOffset = event->globalPos() - frameGeometry().topLeft();
    }
    QDialog::mousePressEvent(event);
}

void QHistoryFrameDlg::mouseMoveEvent(QMouseEvent *event)
{
    if (m_dragging)
        move(event->globalPos() - m_dragOffset);
    QDialog::mouseMoveEvent(event);
}

void QHistoryFrameDlg::mouseReleaseEvent(QMouseEvent *event)
{
    m_dragging = false;
    QDialog::mouseReleaseEvent(event);
}
