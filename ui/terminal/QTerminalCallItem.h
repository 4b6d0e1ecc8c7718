#pragma once

#include <QDateTime>
#include <QString>
#include <QWidget>

class QCheckBox;
class QLabel;
class VelHalApi;
namespace Ui {
class QTerminalCallItem;
}

// One terminal's tile: its number and name, buttons that switch its receive and send permissions in the
// library's terminal manager, its own last report, a box that selects it for switching several together,
// and delete. The state is read from colour and shape: the tile's colour says what the terminal may do
// (blue both, amber receive only, purple send only, slate neither, hatched grey never broadcast), each button is green
// with a tick while on and red with a dashed edge and a bar while off.
class QTerminalCallItem : public QWidget
{
    Q_OBJECT
public:
    // A terminal whose ID is outside 1-255 (stored by an older version) is shown flagged: the call control
    // cannot address it, so it is never registered, never broadcast and cannot be switched or selected.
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
    // Shows what the terminal itself reported (a status 1-4), received now.
    void showReported(int status);
    int shownStatus() const { return m_status; }
    int reportedStatus() const { return m_reported; }
    // False for an ID the call control cannot address.
    bool isAddressable() const { return m_addressable; }

    bool isSelected() const;
    void setSelected(bool selected);
    void setCompact(bool compact);
    bool isCompact() const { return m_compact; }

signals:
    void terminalDelete(int ID);
    void selectionChanged(bool selected);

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
    void showReportLine();
    void showTips();

    Ui::QTerminalCallItem *ui;
    VelHalApi *m_api;
    int ID;
    QString name;
    int m_status = 0;
    int m_reported = 0;
    QDateTime m_reportedAt;
    bool m_addressable = true;
    bool m_compact = false;
    QCheckBox *m_select = nullptr;
    QLabel *m_report = nullptr;
};
