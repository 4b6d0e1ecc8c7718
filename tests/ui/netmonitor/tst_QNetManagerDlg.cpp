/*
 * Puts the page on the screen once and checks its fixed layout: a single untitled tab that holds
 * the page's own monitor, with its tab bar hidden, and a tool button that stays checked when
 * clicked. The page is built on the api and reached through findChild(), so the object names in
 * the searches must match those of the page.
 */
#include "VelHalApi.h"
#include "netmonitor/QNetManagerDlg.h"
#include "netmonitor/QNetMonitorDlg.h"
#include "support/TestAppDir.h"

#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QtTest>

class tst_QNetManagerDlg : public QObject
{
    Q_OBJECT
private slots:
    void pageHoldsTheMonitorAndItsButtonStaysChecked();
};

void tst_QNetManagerDlg::pageHoldsTheMonitorAndItsButtonStaysChecked()
{
    // Locals die in reverse order: the inner block ends the page first, then the api goes, and the
    // directory last.
    TestAppDir dir;
    QVERIFY(dir.isValid());
    VelHalApi api;
    {
        QNetManagerDlg page(&api);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        auto *tabs = page.findChild<QTabWidget *>("tabWidget");
        auto *button = page.findChild<QToolButton *>("btnNetMonitor");
        QVERIFY(tabs && button);
        QCOMPARE(button->text(), QStringLiteral("联网监控"));
        // 75 × 30 at least, wider when its text needs it (the English one does).
        QVERIFY2(button->width() >= 75 && button->width() >= button->fontMetrics().horizontalAdvance(button->text()),
                 qPrintable(QString::number(button->width())));
        QCOMPARE(button->height(), 30);
        QCOMPARE(tabs->count(), 1);
        QCOMPARE(tabs->tabText(0), QString());
        QVERIFY(!tabs->tabBar()->isVisible());
        QCOMPARE(tabs->widget(0), static_cast<QWidget *>(page.monitor()));
        QVERIFY(button->isChecked());

        // Clicking the checked button cannot uncheck it.
        button->click();
        QVERIFY(button->isChecked());
        QCOMPARE(tabs->currentIndex(), 0);
    }
}

QTEST_MAIN(tst_QNetManagerDlg)
#include "tst_QNetManagerDlg.moc"
