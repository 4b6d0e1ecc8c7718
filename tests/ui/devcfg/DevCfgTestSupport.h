#pragma once

#include "VelHalDef.h"
#include "devcfg/QDevCfgLink.h"

#include <QApplication>
#include <QByteArray>
#include <QList>
#include <QMap>
#include <QMessageBox>
#include <QPair>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTextCodec>
#include <QTimer>

#include <cstring>

// Stands in for the library: holds the cached records by serial and keeps every record handed back.
class FakeLink : public QDevCfgLink
{
public:
    PBS_CONFIG getBsConfig(char *serial) override
    {
        auto it = store.find(QByteArray(serial));
        return it == store.end() ? nullptr : &it.value();
    }
    int setBsConfig(char *serial, PBS_CONFIG cfg) override
    {
        sent.append(qMakePair(QByteArray(serial), *cfg));
        return 0;
    }
    // Stations are known and online unless a test says otherwise.
    int getBsStatus(char *serial) override { return offline.contains(QByteArray(serial)) ? 0 : 1; }
    qint64 silentMs(char *serial) override
    {
        const QByteArray s(serial);
        return dropped.contains(s) ? -1 : silent.value(s, 0);
    }
    void disableAllBsStatus() override { calls << QStringLiteral("disableAllBsStatus"); }
    IgnoredCounts ignoredCounts() override { return ignored; }
    int sendAutoDiscovery() override
    {
        calls << QStringLiteral("sendAutoDiscovery");
        return 0;
    }
    QVector<VelKnownDevice> knownDevices() override
    {
        ++knownAsked;
        return known;
    }
    // The tests hand reports to the page themselves.
    void connectReports(QObject *, ReportHandler) override { }

    QMap<QByteArray, BS_CONFIG> store;
    QList<QPair<QByteArray, BS_CONFIG>> sent;
    QStringList calls;
    QSet<QByteArray> offline;
    QSet<QByteArray> dropped;
    IgnoredCounts ignored;
    QMap<QByteArray, qint64> silent;
    QVector<VelKnownDevice> known;
    int knownAsked = 0;
};

// Closes the next message box that appears (modal boxes would block the test) and remembers its texts.
class MessageBoxCatcher : public QObject
{
    Q_OBJECT
public:
    MessageBoxCatcher()
    {
        connect(&m_timer, &QTimer::timeout, this, [this] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                title = box->windowTitle();
                text = box->text();
                ++count;
                box->done(QMessageBox::Ok);
            }
        });
        m_timer.start(5);
    }
    QString title;
    QString text;
    int count = 0;

private:
    QTimer m_timer;
};

// Catalogue used by the dialog tests: two brands, models numbered by position, distinct presets.
inline QByteArray testCatalogueText()
{
    return QTextCodec::codecForName("GB2312")->fromUnicode(QString::fromUtf8("0,品牌甲,BrandA,0,型号A0,ModelA0,1,0\n"
                                                                             "0,品牌甲,BrandA,1,型号A1,ModelA1,4,1\n"
                                                                             "1,品牌乙,BrandB,0,型号B0,ModelB0,9,1\n"
                                                                             "1,品牌乙,BrandB,1,型号B1,ModelB1,12,0\n"
                                                                             "1,品牌乙,BrandB,2,型号B2,ModelB2,5,1\n"));
}

// Access to the 32-bit fields of a record by name, for the tables of the tests.
uint32_t *configField(BS_CONFIG &cfg, const QString &name);
