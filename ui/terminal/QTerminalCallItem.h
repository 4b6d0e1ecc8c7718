#pragma once

#include <QString>
#include <QWidget>

class VelHalApi;
namespace Ui {
class QTerminalCallItem;
}

// One terminal's tile: its number and name, and buttons that switch its receive and send permissions
// in the library's terminal manager, and delete it.
class QTerminalCallItem : public QWidget
{
    Q_OBJECT
public:
    QTerminalCallItem(VelHalApi *api, int ID, QString name, QWidget *parent = nullptr);
    ~QTerminalCallItem() override;

    int getID() const { return ID; }
    // "ID:name", as the tile shows it when it fits.
    QString fullName() const;
    QString getName() const { return name; }
    // Shows another name (the terminal was renamed elsewhere, e.g. by a restored site file).
    void setName(const QString &newName);
    // Shows the buttons for a terminal status; a status outside 0 ... 4 leaves them as they are.
    void applyStatus(int status);

signals:
    void terminalDelete(int ID);

public slots:
    void on_btnDelete_clicked();
    void on_btnRecv_clicked();
    void on_btnSend_clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // Reads the status, moves it on by `next` when it is switchable, and shows what the library holds then.
    void switchStatus(int (*next)(int));
    void showName();

    Ui::QTerminalCallItem *ui;
    VelHalApi *m_api;
    int ID;
    QString name;
};
