/*
 * Drives the periodic check of all joined recording lists from a single timer, which starts with
 * the first join and stops when the last list is gone. The vector is not reordered or shortened
 * while onTimeout walks it, so a list may join or leave from within its own tick.
 */
#include "RecordingTick.h"

#include "QVoiceRecordList.h"

#include <algorithm>

RecordingTick::RecordingTick(int intervalMs, QObject *parent)
    : QObject(parent)
{
    m_timer.setInterval(intervalMs);
    connect(&m_timer, &QTimer::timeout, this, &RecordingTick::onTimeout);
}

RecordingTick::~RecordingTick() = default;

void RecordingTick::join(QVoiceRecordList *list)
{
    if (!list || std::find(m_lists.begin(), m_lists.end(), list) != m_lists.end())
        return;
    m_lists.push_back(list);
    // Starting a running QTimer begins its interval anew, so each join would put off the tick of
    // the others.
    if (!m_timer.isActive())
        m_timer.start();
}

void RecordingTick::leave(QVoiceRecordList *list)
{
    const auto it = std::find(m_lists.begin(), m_lists.end(), list);
    if (it == m_lists.end())
        return;
    // Erasing here would move the next list into this slot, and the loop in onTimeout would skip
    // it.
    if (m_ticking) {
        *it = nullptr;
        return;
    }
    m_lists.erase(it);
    if (m_lists.empty())
        m_timer.stop();
}

int RecordingTick::count() const
{
    // Slots cleared during a tick are still in the vector but do not count.
    return int(std::count_if(m_lists.begin(), m_lists.end(), [](const QVoiceRecordList *l) { return l; }));
}

void RecordingTick::onTimeout()
{
    m_ticking = true;
    // By index: a list that joins during the tick is appended and ticked in this round as well.
    for (std::size_t i = 0; i < m_lists.size(); ++i) {
        if (QVoiceRecordList *list = m_lists[i])
            list->on_checkTimerTimeout();
    }
    m_ticking = false;
    // leave neither erases nor stops the timer during a tick, so both are made up for here.
    m_lists.erase(std::remove(m_lists.begin(), m_lists.end(), nullptr), m_lists.end());
    if (m_lists.empty())
        m_timer.stop();
}
