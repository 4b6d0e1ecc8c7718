#pragma once

#include <QLoggingCategory>

// Maintainer diagnostics of the library's top level (facade, log file, process limits); defined in QLog.cpp.
Q_DECLARE_LOGGING_CATEGORY(lcLog)
