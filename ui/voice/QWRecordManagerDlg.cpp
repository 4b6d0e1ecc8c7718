#include "QWRecordManagerDlg.h"
#include "ui_QWRecordManagerDlg.h"

#include "catalogue/QNameTable.h"
#include "QPlayerDlg.h"
#include "recording/QRecordDb.h"
#include "recording/QRecordPath.h"

#include <QCursor>
#include <QDateTime>
#include <QDesktopServices>
#include <QFile>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLoggingCategory>
#include <QMenu>
#include <QSqlRecord>
#include <QUrl>
#include <QVariant>
#include "shell/HalApiGlobal.h"
#include "history/QSiteHistory.h"
#include "VelHalApi.h"

Q_LOGGING_CATEGORY(lcRecordUi, "velms.ui.voice")

namespace {
const char kConnectionName[] = "reccordListUiConnect";

enum Column { ColName, ColDevID, ColType, ColZoneMagic, ColGroupID, ColTime, ColumnCount };

QTableWidgetItem *centredItem(const QString &text)
{
    auto *item = new QTableWidgetItem(text);
    item->setTextAlignment(Qt::AlignCenter);
    return item;
}
} // namespace

QWRecordManagerDlg::QWRecordManagerDlg(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::QWRecordManagerDlg)
    , index(new QRecordDb(kConnectionName))
    , nameTable(new QNameTable)
{
    ui->setupUi(this);
    index->OpenDb();

    const QDateTime now = QDateTime::currentDateTime();
    ui->dateTimePrev->setDateTime(now.addDays(-1));
    ui->dateTimeNext->setDateTime(now.addDays(1));

    QTableWidget *table = ui->tableWidget;
    table->setColumnCount(ColumnCount);
    const QStringList headers { QStringLiteral("设备名称"), QStringLiteral("设备ID"), QStringLiteral("语音类型"),
                                QStringLiteral("区域密码"), QStringLiteral("组号"),   QStringLiteral("时间") };
    QFont headerFont;
    headerFont.setPointSize(9);
    headerFont.setWeight(75);
    for (int c = 0; c < ColumnCount; ++c) {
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
    table->setSelectionMode(QAbstractItemView::ExtendedSelection);
}

QWRecordManagerDlg::~QWRecordManagerDlg()
{
    index->CloseDb();
    delete index;
    delete nameTable;
    delete ui;
}

void QWRecordManagerDlg::on_btnSearch_clicked()
{
    const QByteArray start = QRecordPath::indexTime(ui->dateTimePrev->dateTime()).toUtf8();
    const QByteArray end = QRecordPath::indexTime(ui->dateTimeNext->dateTime()).toUtf8();
    const QList<QSqlRecord> rows = index->FindRecord(start.constData(), end.constData());

    QTableWidget *table = ui->tableWidget;
    table->setRowCount(0);

    for (const QSqlRecord &rec : rows) {
        const QString time = rec.value(QStringLiteral("Time")).toString();
        const unsigned int groupID = rec.value(QStringLiteral("GroupID")).toUInt();
        const unsigned int zoneMagic = rec.value(QStringLiteral("ZoneMagic")).toUInt();
        const unsigned int type = rec.value(QStringLiteral("Type")).toUInt();
        const unsigned int devID = rec.value(QStringLiteral("DevID")).toUInt();

        const int r = table->rowCount();
        table->insertRow(r);
        table->setItem(r, ColName, centredItem(nameTable->getNameByDevID(devID)));
        table->setItem(r, ColDevID, centredItem(QString::number(int(devID))));
        table->setItem(r, ColType, centredItem(QString::number(int(type))));
        table->setItem(r, ColZoneMagic, centredItem(QString::number(int(zoneMagic))));
        table->setItem(r, ColGroupID, centredItem(QString::number(int(groupID))));
        table->setItem(r, ColTime, centredItem(time));
    }
}

void QWRecordManagerDlg::on_tableWidget_customContextMenuRequested(QPoint)
{
    QMenu menu(this);
    menu.addAction(ui->actPlay);
    menu.addAction(ui->actOpen);
    menu.addAction(ui->actDelte);
    menu.exec(QCursor::pos());
}

QString QWRecordManagerDlg::recordingPath(int row) const
{
    if (row < 0 || row >= ui->tableWidget->rowCount())
        return QString();
    auto cell = [this, row](int column) {
        const QTableWidgetItem *item = ui->tableWidget->item(row, column);
        return item ? item->text() : QString();
    };
    const QString path = QRecordPath::filePathFromTexts(cell(ColDevID), cell(ColType), cell(ColZoneMagic),
                                                        cell(ColGroupID), cell(ColTime));
    if (path.isEmpty())
        qCWarning(lcRecordUi) << "row" << row << "names no recording file:" << cell(ColTime);
    return path;
}

QList<int> QWRecordManagerDlg::selectedRows() const
{
    QList<int> rows;
    for (const QModelIndex &i : ui->tableWidget->selectionModel()->selectedRows())
        rows.append(i.row());
    return rows;
}

void QWRecordManagerDlg::on_actPlay_triggered()
{
    const QList<int> rows = selectedRows();
    if (rows.isEmpty())
        return;
    const QString path = recordingPath(rows.first());
    if (path.isEmpty())
        return;
    QPlayerDlg *player = new QPlayerDlg(path);
    player->exec();
    delete player;
}

void QWRecordManagerDlg::on_actOpen_triggered()
{
    const QList<int> rows = selectedRows();
    if (rows.isEmpty())
        return;
    const QString path = recordingPath(rows.last());
    if (path.isEmpty())
        return;
    // The station's directory; the desktop may have no handler for it, which changes nothing here.
    int devID = 0;
    QRecordPath::parseNumber(ui->tableWidget->item(rows.last(), ColDevID)->text(), &devID);
    const QString dir = QRecordPath::stationDir(devID);
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(dir)))
        qCInfo(lcRecordUi) << "no handler opened" << dir;
}

void QWRecordManagerDlg::deleteRecording(int row)
{
    if (row < 0 || row >= ui->tableWidget->rowCount())
        return;
    auto cell = [this, row](int column) {
        const QTableWidgetItem *item = ui->tableWidget->item(row, column);
        return item ? item->text() : QString();
    };
    int devID = 0, type = 0, zoneMagic = 0, groupID = 0;
    if (!QRecordPath::parseNumber(cell(ColDevID), &devID) || !QRecordPath::parseNumber(cell(ColType), &type)
        || !QRecordPath::parseNumber(cell(ColZoneMagic), &zoneMagic)
        || !QRecordPath::parseNumber(cell(ColGroupID), &groupID))
        return;
    const QByteArray time = cell(ColTime).toUtf8();
    index->removeItem(devID, type, zoneMagic, groupID, time.constData());
    // A row whose Time is not of the index form names no file: its index entry goes, no file is touched.
    const QString path = recordingPath(row);
    if (!path.isEmpty())
        QFile::remove(path);
    if (g_halApi)
        g_halApi->history()->record(QSiteHistory::KindRecordingsDelete, QString::number(devID),
                                    { { QStringLiteral("recording"), cell(ColTime), QString() } }, tr("录音管理"));
}

void QWRecordManagerDlg::on_actDelte_triggered()
{
    const QList<int> rows = selectedRows();
    if (rows.isEmpty())
        return;
    if (rows.size() == 1) {
        deleteRecording(rows.first());
        ui->tableWidget->removeRow(rows.first());
        return;
    }
    for (int row : rows)
        deleteRecording(row);
    on_btnSearch_clicked();
}
