#pragma once

#include <QLoggingCategory>

// Maintainer diagnostics of the recording subsystem (streams, index, watchdog).
Q_DECLARE_LOGGING_CATEGORY(lcRecording)
