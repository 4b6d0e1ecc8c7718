/*
 * Shows the active talk paths in a table, polled from the listener by a timer, and plays the
 * selected one. The key of a path is kept as text in its name cell: refresh uses it to find the
 * selected path again, and toggleListening parses it back to start listening. When listening
 * stops, by the button, by itself or because another owner claims playback, the button and status
 * are reset and updateTap decides whether the tap is still needed.
 */
#include "QWLiveListenDlg.h"

#include "QPlaybackArbiter.h"
#include "RecordFilter.h"
#include "catalogue/QNameTable.h"
#include "common/ListTable.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
enum Column { ColName, ColZone, ColGroup, ColType, ColTalking, ColLevel, ColumnCount };
// Only the name cell carries the key, so code that needs the path of a row reads it there.
constexpr int KeyRole = Qt::UserRole;

QTableWidgetItem *centred(const QString &text)
{
    auto *item = new QTableWidgetItem(text);
    item->setTextAlignment(Qt::AlignCenter);
    return item;
}

// DevID 12, type 1, zone 5 and group 3 give "12/1/5/3". toggleListening splits this at the slashes
// and relies on the same four parts in the same order.
QString keyText(const QLiveListen::PathKey &k)
{
    return QStringLiteral("%1/%2/%3/%4").arg(k.DevID).arg(k.Type).arg(k.ZoneMagic).arg(k.GroupID);
}
} // namespace

// A listener passed in stays the caller's: the destructor stops it but deletes only one created
// here.
QWLiveListenDlg::QWLiveListenDlg(QWidget *parent, QLiveListen *listener, std::function<void(QVoiceTap *)> tapInstaller)
    : QWidget(parent)
    , m_listener(listener ? listener : new QLiveListen)
    , m_ownsListener(listener == nullptr)
    , m_installTap(std::move(tapInstaller))
    , m_names(new QNameTable)
    , m_table(new QTableWidget(this))
    , m_listen(new QPushButton(tr("监听"), this))
    , m_status(new QLabel(this))
{
    Q_ASSERT(m_installTap);
    m_table->setObjectName(QStringLiteral("tableLive"));
    styleListTable(m_table, { tr("设备名称"), tr("区域密码"), tr("组号"), tr("语音类型"), tr("通话时长"), tr("电平") });
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setStyleSheet(QStringLiteral("QTableWidget { background-color: white; border: none; outline: none; }"
                                          "QHeaderView::section { padding: 5px; color: #2b3037; border: 1px solid "
                                          "#DDE5F0; background: #F1F5FA; }"
                                          "QTableWidget { selection-background-color: #898989; }"));
    m_listen->setObjectName(QStringLiteral("btnListen"));
    m_listen->setMinimumSize(75, 30);
    m_listen->setMaximumSize(75, 30);
    m_listen->setStyleSheet(QStringLiteral(
        "QPushButton#btnListen { background-image: url(:/images/images/btnUnselected.png); border: none; }"
        "QPushButton#btnListen:hover { background-image: url(:/images/images/btnHover.png); }"
        "QPushButton#btnListen:pressed { background-image: url(:/images/images/btnSelected.png); color: white; }"));
    m_status->setObjectName(QStringLiteral("labLiveStatus"));
    connect(m_listen, &QPushButton::clicked, this, &QWLiveListenDlg::toggleListening);
    // A double click only starts listening. While a path is playing it does nothing, so it neither
    // stops it nor switches to another.
    connect(m_table, &QTableWidget::cellDoubleClicked, this, [this] {
        if (!m_listener->isListening())
            toggleListening();
    });
    connect(m_listener, &QLiveListen::listenEnded, this, [this] { onEnded(tr("通话已结束，监听已停止")); });
    connect(m_listener, &QLiveListen::outputFailed, this,
            [this] { onEnded(tr("声音输出中断（音频输出设备不可用），监听已停止")); });
    // The owner test keeps the page's own claim, made in toggleListening, from stopping the
    // listening it is about to start.
    connect(&QPlaybackArbiter::instance(), &QPlaybackArbiter::claimed, this, [this](QObject *owner) {
        if (owner != this && m_listener->isListening()) {
            m_listener->stop();
            m_listen->setText(tr("监听"));
            m_status->setText(tr("录音播放开始，实时监听已停止"));
            updateTap();
        }
    });

    auto *bottom = new QHBoxLayout;
    bottom->addWidget(m_status, 1);
    bottom->addWidget(m_listen);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_table);
    layout->addLayout(bottom);

    // Only the interval is set here; showEvent starts the timer and hideEvent stops it.
    m_refresh.setInterval(RefreshMs);
    connect(&m_refresh, &QTimer::timeout, this, &QWLiveListenDlg::refresh);
}

QWLiveListenDlg::~QWLiveListenDlg()
{
    // The order matters: the installed tap is the listener itself, so it has to be taken out
    // before the listener is deleted.
    m_listener->stop();
    if (m_tapInstalled)
        m_installTap(nullptr);
    if (m_ownsListener)
        delete m_listener;
    delete m_names;
}

void QWLiveListenDlg::updateTap()
{
    // Nobody looking and nothing playing: the registry goes back to routing voice without the tap.
    const bool wanted = isVisible() || m_listener->isListening();
    // The installer is called only when the need changes, so repeated show, hide and stop calls do
    // not install the tap twice.
    if (wanted != m_tapInstalled) {
        m_installTap(wanted ? m_listener : nullptr);
        m_tapInstalled = wanted;
    }
}

void QWLiveListenDlg::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    updateTap();
    refresh();
    m_refresh.start();
}

void QWLiveListenDlg::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Hiding ends the polling but not the listening: updateTap leaves the tap in place while a
    // path is still playing.
    m_refresh.stop();
    updateTap();
}

void QWLiveListenDlg::refresh()
{
    const QList<QLiveListen::Path> paths = m_listener->activePaths();
    // The key is read before the rows are rewritten. A path may move to another row between two
    // refreshes, so a row number does not identify it.
    const QString selected = m_table->currentRow() >= 0 && m_table->item(m_table->currentRow(), ColName)
        ? m_table->item(m_table->currentRow(), ColName)->data(KeyRole).toString()
        : QString();
    // A selected path that ended leaves nothing selected: the next 监听 must not pick another path.
    bool selectedStillActive = false;
    for (const auto &p : paths)
        selectedStillActive = selectedStillActive || keyText(p.key) == selected;
    if (!selectedStillActive) {
        m_table->clearSelection();
        m_table->setCurrentCell(-1, -1);
    }
    m_table->setRowCount(paths.size());
    for (int r = 0; r < paths.size(); ++r) {
        const QLiveListen::Path &p = paths.at(r);
        QString name = m_names->getNameBySerial(QString::fromLatin1(p.serial));
        if (name.isEmpty())
            name = QString::fromLatin1(p.serial);
        const bool playing = m_listener->isListening() && m_listener->listenedPath() == p.key;
        QTableWidgetItem *nameItem = centred(playing ? QStringLiteral("▶ ") + name : name);
        nameItem->setData(KeyRole, keyText(p.key));
        m_table->setItem(r, ColName, nameItem);
        m_table->setItem(r, ColZone, centred(QString::number(p.key.ZoneMagic)));
        m_table->setItem(r, ColGroup, centred(QString::number(p.key.GroupID)));
        m_table->setItem(r, ColType, centred(RecordFilter::typeText(p.key.Type)));
        m_table->setItem(r, ColTalking, centred(RecordFilter::durationText(p.lastMs - p.startMs)));
        // The meter of a row is reused on later refreshes; only a row that has none yet gets a new
        // one.
        auto *meter = qobject_cast<QProgressBar *>(m_table->cellWidget(r, ColLevel));
        if (!meter) {
            meter = new QProgressBar;
            meter->setRange(0, 100);
            meter->setTextVisible(false);
            meter->setMaximumHeight(14);
            m_table->setCellWidget(r, ColLevel, meter);
        }
        // A level of 16384 gives 50 and 32767 gives 100; the multiplication comes first because
        // integer division would otherwise give 0 for every level below 32767.
        meter->setValue(p.level * 100 / 32767);
        if (keyText(p.key) == selected)
            m_table->selectRow(r);
    }
    // The idle text is written only into an empty status, so the reason why listening last stopped
    // stays readable, and only the idle text itself is cleared when talks appear.
    if (paths.isEmpty() && !m_listener->isListening() && m_status->text().isEmpty())
        m_status->setText(tr("当前没有通话"));
    else if (!paths.isEmpty() && m_status->text() == tr("当前没有通话"))
        m_status->clear();
}

void QWLiveListenDlg::toggleListening()
{
    if (m_listener->isListening()) {
        m_listener->stop();
        m_listen->setText(tr("监听"));
        m_status->setText(tr("监听已停止"));
        updateTap();
        refresh();
        return;
    }
    const int row = m_table->currentRow();
    if (row < 0 || !m_table->item(row, ColName)) {
        m_status->setText(tr("请先选择一路通话"));
        return;
    }
    const QStringList parts = m_table->item(row, ColName)->data(KeyRole).toString().split(QLatin1Char('/'));
    if (parts.size() != 4)
        return;
    const QLiveListen::PathKey key { parts[0].toInt(), parts[1].toInt(), parts[2].toInt(), parts[3].toInt() };
    // Claimed before the start, so that others who follow the arbiter can stop before this page
    // begins to play.
    QPlaybackArbiter::instance().claim(this);
    switch (m_listener->startListening(key)) {
    case QLiveListen::Start::Listening:
        break;
    // The table can be up to one refresh interval old, so the chosen path may have ended since it
    // was listed.
    case QLiveListen::Start::PathEnded:
        m_status->setText(tr("无法监听：这路通话已结束"));
        refresh();
        return;
    case QLiveListen::Start::NoOutput:
        m_status->setText(tr("无法监听：没有声音输出（没有可用的音频输出设备）"));
        return;
    }
    m_listen->setText(tr("停止"));
    // The name is read before refresh, which replaces the item it comes from.
    m_status->setText(tr("正在监听 %1").arg(m_table->item(row, ColName)->text()));
    refresh();
}

void QWLiveListenDlg::onEnded(const QString &why)
{
    m_listen->setText(tr("监听"));
    m_status->setText(why);
    updateTap();
    refresh();
}
