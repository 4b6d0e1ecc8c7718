#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

class FakeClock;

// What the storage-fault suites share: loud voice frames, a talk driven on the test's clock, and the index of
// recordings checked against the files it names (opened on its own connection, as a second program would).
namespace StorageFixture {

// One voice frame that passes the recorder's silence test, with a marker in its first sample so that frames
// out of order or doubled show in a comparison.
QByteArray voiceFrame(int marker);

// A file's bytes; empty when it cannot be read.
QByteArray readFile(const QString &path);

// Voice on one talk path until the clock reads untilMs: a frame every 20 ms of driven time handed to send, and
// the recorder's 200 ms tick; returns the frames handed over, in order.
QByteArray talkUntil(FakeClock &clock, qint64 untilMs, const std::function<void(QByteArray &frame)> &send,
                     const std::function<void()> &tick);

// Rows of the index whose file does not exist; an unreadable index yields none.
QStringList rowsWithoutFile();
// Rows of the index, all or of one group only (GroupID < 0: all).
int rowCount(int GroupID = -1);

// The text of the current errno, for failure messages.
QString errnoText();

}
