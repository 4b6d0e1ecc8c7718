/*
 * Gives a list table its shared look in one call, replacing the header items and the edit and
 * selection settings it had.
 */
#include "ListTable.h"

#include <QHeaderView>
#include <QTableWidget>

void styleListTable(QTableWidget *table, const QStringList &headers)
{
    // Must come before the loop: a header item set for a column beyond the count is not taken by
    // the table.
    table->setColumnCount(headers.size());
    QFont headerFont;
    headerFont.setPointSize(9);
    headerFont.setWeight(75);
    for (int c = 0; c < headers.size(); ++c) {
        auto *item = new QTableWidgetItem(headers.at(c));
        item->setFont(headerFont);
        item->setForeground(Qt::black);
        table->setHorizontalHeaderItem(c, item);
    }
    table->horizontalHeader()->setFixedHeight(40);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    table->horizontalHeader()->setStretchLastSection(true);
    table->verticalHeader()->hide();
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
}
