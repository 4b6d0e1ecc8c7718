#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class VelHalApi;

namespace Ui {
class QPanoDeviceCfgDlg;
}

// The form that places a station on the panorama map (empty serial) or edits a placed one. Each image field
// offers the images of the panorama image folder with a preview, takes a typed name too, and flags a name
// with no file behind it.
class QPanoDeviceCfgDlg : public QDialog
{
    Q_OBJECT
public:
    QPanoDeviceCfgDlg(VelHalApi *api, QString serial, QWidget *parent = nullptr);
    ~QPanoDeviceCfgDlg() override;

private slots:
    void on_m_btnClose_clicked();
    void on_m_btnSet_clicked();
    void showImagePreview(QLineEdit *edit);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void addImagePicker(QLineEdit *edit, const QStringList &names);
    // The image names typed that have no file in the image folder.
    QStringList missingImages() const;

    Ui::QPanoDeviceCfgDlg *ui;
    VelHalApi *m_api;
    QString m_serial;
};
