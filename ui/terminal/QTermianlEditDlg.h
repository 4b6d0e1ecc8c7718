#pragma once

#include "common/FramelessPanel.h"

#include <QDialog>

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
    FramelessDrag drag;
};
