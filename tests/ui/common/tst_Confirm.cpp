#include "common/Confirm.h"

#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

#include <optional>

// The production question: asked without blocking, No by default, answered once, and No when nobody answers.
class tst_Confirm : public QObject
{
    Q_OBJECT
private slots:
    void answers_data();
    void answers();
};

void tst_Confirm::answers_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("yes");
    QTest::newRow("Yes") << "yes" << true;
    QTest::newRow("No") << "no" << false;
    QTest::newRow("Enter takes the default") << "enter" << false;
    QTest::newRow("Esc") << "esc" << false;
    QTest::newRow("nobody answers") << "wait" << false;
}

void tst_Confirm::answers()
{
    QFETCH(QString, action);
    QFETCH(bool, yes);
    QWidget parent;
    parent.show();
    QVERIFY(QTest::qWaitForWindowExposed(&parent));
    QList<bool> answers;
    Confirm::messageBox(300)(&parent, QStringLiteral("停止录音"), QStringLiteral("确定？"),
                             [&answers](bool y) { answers << y; });
    // The call returned with the question open: the event loop was never held.
    QVERIFY(answers.isEmpty());
    auto *box = parent.findChild<QMessageBox *>();
    QVERIFY(box);
    QTRY_VERIFY(box->isVisible());
    QCOMPARE(box->defaultButton(), box->button(QMessageBox::No));
    QCOMPARE(box->text(), QStringLiteral("确定？"));
    if (action == QLatin1String("yes"))
        box->button(QMessageBox::Yes)->click();
    else if (action == QLatin1String("no"))
        box->button(QMessageBox::No)->click();
    else if (action == QLatin1String("enter"))
        QTest::keyClick(box, Qt::Key_Return);
    else if (action == QLatin1String("esc"))
        QTest::keyClick(box, Qt::Key_Escape);
    QTRY_COMPARE(answers.size(), 1);
    QCOMPARE(answers.first(), yes);
    // The box is gone, and its time-out answers nothing more.
    QTRY_VERIFY(!parent.findChild<QMessageBox *>());
    QTest::qWait(400);
    QCOMPARE(answers.size(), 1);
}

QTEST_MAIN(tst_Confirm)
#include "tst_Confirm.moc"
