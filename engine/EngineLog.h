#pragma once

// Where the engine's log lines go besides the log folder: the journal, with each line's priority, when the
// engine's stderr is the journal's stream (systemd sets JOURNAL_STREAM to its device and inode), else stderr.
namespace EngineLog {

// Whether stderr is the stream JOURNAL_STREAM names.
bool stderrIsJournal();

// Installs the message handler (before the library's own log, which hands every line on to it). With
// copyToStderr the journal's lines are also written to stderr.
void install(bool copyToStderr);

} // namespace EngineLog
