#pragma once

#include <QDialog>
#include <QString>

class QComboBox;
class QLabel;
class QLineEdit;
class QPanoMapPicker;
class VelHalApi;

namespace Ui {
class QPanoDeviceCfgDlg;
}

// The form that places a station on the panorama map (empty serial) or edits a placed one. Each image field
// offers the images of the panorama image folder with a preview, takes a typed name too, and flags a name
// with no file behind it. A new placement starts from the list of known devices (the serial, the name and the
// images of the device's type fill themselves) and from a click on the small map (the position). What keeps
// the form from saving is said inside it, naming the field.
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
    void addKnownDevices();
    void knownDevicePicked(int index);
    void addMapPicker();
    void mapPointPicked(const QPoint &point);
    // The form's own caption of a field, without its colon.
    QString fieldName(const QWidget *field) const;
    // Shows why the form was not saved (empty: nothing wrong).
    void showError(const QString &text);
    // The first reason the form cannot be saved as it is, empty when it can.
    QString checkFields() const;

    Ui::QPanoDeviceCfgDlg *ui;
    VelHalApi *m_api;
    QString m_serial;
    QComboBox *m_knownDevices = nullptr;
    QPanoMapPicker *m_mapPicker = nullptr;
    QLabel *m_error = nullptr;
    // The image names the last picked device filled in: replaced by the next pick unless edited.
    QStringList m_typeImages;
    QStringList m_imageNames;
};
