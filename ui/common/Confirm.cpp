/*
 * Builds the question as a function that opens a Yes/No box and returns at once; a button, Esc,
 * closing and the time-out all end in the box's finished signal, which delivers the answer.
 */
#include "Confirm.h"

#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

namespace Confirm {

Ask messageBox(int timeoutMs)
{
    return [timeoutMs](QWidget *parent, const QString &title, const QString &text, Answer answer) {
        auto *box = new QMessageBox(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No, parent);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setDefaultButton(QMessageBox::No);
        box->setEscapeButton(QMessageBox::No);
        // Owned by the box, so a pending time-out goes with it.
        auto *timeout = new QTimer(box);
        timeout->setSingleShot(true);
        QObject::connect(timeout, &QTimer::timeout, box, [box] { box->button(QMessageBox::No)->click(); });
        // finished comes once, for a button, Esc or the window's close alike.
        QObject::connect(box, &QMessageBox::finished, box,
                         [box, answer](int) { answer(box->clickedButton() == box->button(QMessageBox::Yes)); });
        box->open();
        timeout->start(timeoutMs);
    };
}

} // namespace Confirm
