#pragma once

#include <QDialog>
#include <QModelIndex>
#include <QPoint>

class VelHalApi;
namespace Ui {
class QPanoBsEditDbDlg;
}

// The list of stations placed on the panorama map, with add, edit and delete. Every change goes to the map
// model at once and the list is read again after it.
class QPanoBsEditDbDlg : public QDialog
{
    Q_OBJECT
public:
    explicit QPanoBsEditDbDlg(VelHalApi *api, QWidget *parent = nullptr);
    ~QPanoBsEditDbDlg() override;

private slots:
    void on_m_tablePanoBs_customContextMenuRequested(QPoint pos);
    void on_m_tablePanoBs_doubleClicked(QModelIndex index);
    void on_m_btnClose_clicked();
    void on_actAdd_triggered();
    void on_actDelete_triggered();
    void on_m_btnAdd_clicked();
    void on_m_btnDelete_clicked();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void initTable();
    void refreshTable();
    void addBsRow(const QString &serial, int useStatus, const QString &name);

    Ui::QPanoBsEditDbDlg *ui;
    VelHalApi *m_api;
};
