#pragma once

#include <QLoggingCategory>

// Maintainer diagnostics of the registry subsystem (stations, terminals, their store).
Q_DECLARE_LOGGING_CATEGORY(lcRegistry)
