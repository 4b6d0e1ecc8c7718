#pragma once

#include <QList>
#include <QWidget>

class VelHalApi;
namespace Ui {
class QTerminalCallCtrl;
}

class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QTerminalCallItem;
class QTerminalDB;

// Panel of terminal tiles: lists the stored terminals, adds and deletes them, registers them with the
// library's terminal manager and has the library broadcast every terminal's permissions once a second.
class QTerminalCallCtrl : public QWidget
{
    Q_OBJECT
public:
    // api: the library facade (not owned, never null).
    explicit QTerminalCallCtrl(VelHalApi *api, QWidget *parent = nullptr);
    ~QTerminalCallCtrl() override;

    QList<QTerminalCallItem *> tiles() const { return m_tileList; }
    // The tiles the filter shows, in display order.
    QList<QTerminalCallItem *> shownTiles() const;
    // Shown tiles whose selection box is ticked: what the batch buttons switch.
    QList<QTerminalCallItem *> selectedTiles() const;
    bool isCompact() const { return m_compact; }

public slots:
    void on_btnAddTerminal_clicked();
    void on_terminalDelete(int devID);
    void on_terminalCallStatusChanged(int terminalId, int status);
    void on_terminalStored(int terminalId, const QString &name);
    void on_terminalCallStatusReported(int terminalId, int status);
    void setCompact(bool compact);
    void setFilter(const QString &text);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // A tile for a terminal, placed in the grid; appendTile leaves the placing to one layoutTiles afterwards.
    void addTile(int ID, const QString &name);
    void appendTile(int ID, const QString &name);
    void layoutTiles();
    void buildToolbar();
    void updateSelectionCount();
    // Switches every selected tile's send (or receive) permission to `on`, as one operator action.
    void switchSelected(bool send, bool on);

    Ui::QTerminalCallCtrl *ui;
    VelHalApi *m_api;
    QList<QTerminalCallItem *> m_tileList;
    QGridLayout *m_tileGrid;
    QTerminalDB *store;
    int m_laidOutWidth = -1;
    bool m_compact = false;
    QLineEdit *m_filter = nullptr;
    QLabel *m_count = nullptr;
    QList<QPushButton *> m_batchButtons;
};
