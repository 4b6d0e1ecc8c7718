#pragma once

#include "audio/QLiveListen.h"

#include <QTimer>
#include <QWidget>

#include <functional>

class QLabel;
class QNameTable;
class QPushButton;
class QTableWidget;

// Live listening: the talk paths active right now with their level, refreshed a few times a second, and
// one of them played live. The voice tap is installed only while the page is shown or playing.
class QWLiveListenDlg : public QWidget
{
    Q_OBJECT
public:
    // listener: null for one of the page's own. tapInstaller: installs (or with null removes) the tap in the
    // registry; the program's forwards to the facade.
    QWLiveListenDlg(QWidget *parent, QLiveListen *listener, std::function<void(QVoiceTap *)> tapInstaller);
    ~QWLiveListenDlg() override;

    QLiveListen *listener() const { return m_listener; }
    // Refreshes the list now (the timer does it every RefreshMs while the page is shown).
    void refresh();

    static constexpr int RefreshMs = 250;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void toggleListening();
    // Listening stopped by itself; why: what the operator is told.
    void onEnded(const QString &why);
    void updateTap();

    QLiveListen *m_listener;
    bool m_ownsListener;
    std::function<void(QVoiceTap *)> m_installTap;
    QNameTable *m_names;
    QTableWidget *m_table;
    QPushButton *m_listen;
    QLabel *m_status;
    QTimer m_refresh;
    bool m_tapInstalled = false;
};
