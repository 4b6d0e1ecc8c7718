#pragma once

#include <QStringList>

class QTableWidget;

// The look of the pages' list tables: the given column headers in bold 9 pt black on a 40-pixel header row,
// columns sharing the width, no row numbers, rows selected whole and never edited in place. Pages add their
// own column widths, sorting and selection mode after it.
void styleListTable(QTableWidget *table, const QStringList &headers);
