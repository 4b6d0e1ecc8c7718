#pragma once

#include <QString>

// Writes a row of the Terminal table straight into the database file, past the library's checks, as an older
// version could have stored it (an id today's range refuses). False with the driver's reason in `error`.
bool storeRawTerminalRow(const QString &dbFile, int id, const QString &name, QString *error);
