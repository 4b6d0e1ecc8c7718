#pragma once

#include "common/FramelessPanel.h"

#include <QDialog>
#include <QSet>

class QLabel;

namespace Ui {
class QTermianlEditDlg;
}

// Add-terminal dialog: collects a terminal's number and name. Frameless, dragged by pressing anywhere.
class QTermianlEditDlg : public QDialog
{
    Q_OBJECT
public:
    explicit QTermianlEditDlg(QWidget *parent = nullptr);
    ~QTermianlEditDlg() override;

    // IDs already in use: adding one of them is refused with a message in the dialog.
    void setTakenIds(const QSet<int> &ids) { m_takenIds = ids; }
    // Why the typed ID cannot be added; empty when it can. IDs are whole numbers from 1 to 255.
    static QString idProblem(const QString &text, const QSet<int> &taken);

    // Values taken when the add button was clicked: 0 and empty before.
    int getID() const { return ID; }
    QString getName() const { return name; }

public slots:
    void on_btnAdd_clicked();
    void on_btnClose_clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    Ui::QTermianlEditDlg *ui;
    int ID = 0;
    QString name;
    QSet<int> m_takenIds;
    QLabel *m_errorLabel = nullptr;
    FramelessDrag m_drag;
};
