/*
 * Puts the add-terminal dialog through its modal life and its look. exec() blocks, so each modal
 * test first hands whenModalShown a function that types, clicks and reads the open dialog; the
 * test then checks the result of exec() and what getID() and getName() return. Number and name
 * count only after an accepted close, otherwise they stay 0 and empty. Dragging and painting are
 * tested without exec(), by sending mouse events straight to the window and by rendering it into
 * an image.
 */
#include "support/ModalDriver.h"
#include "terminal/QTermianlEditDlg.h"

#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QtTest>

// The add-terminal dialog: what it hands back, how it closes, how it is dragged and painted.
class tst_QTermianlEditDlg : public QObject
{
    Q_OBJECT
private slots:
    void addReturnsTheNumberAndTheNameAsTyped_data();
    void addReturnsTheNumberAndTheNameAsTyped();
    void enterAddsAndEscapeCloses_data();
    void enterAddsAndEscapeCloses();
    void closeButtonRejectsWithNothingTaken();
    void isAFramelessTranslucentWindow();
    void leftDragMovesTheWindowByTheCursorsDisplacement();
    void paintsTheFramelessPanelLook();
};

void tst_QTermianlEditDlg::addReturnsTheNumberAndTheNameAsTyped_data()
{
    // Text typed in, then what must come out: for a refused number the id is 0, because nothing is
    // taken over.
    QTest::addColumn<QString>("idText");
    QTest::addColumn<QString>("nameText");
    QTest::addColumn<int>("id");
    // Empty when the ID is accepted; else the message the dialog shows while it stays open.
    QTest::addColumn<QString>("error");

    QTest::newRow("number and name") << "12"
                                     << "一号机" << 12 << "";
    // 255 is the highest number allowed. The name must come back untouched, outer blanks included,
    // whereas blanks around the number in a later row are ignored.
    QTest::newRow("name kept with its spaces") << "255"
                                               << " 导播 台 " << 255 << "";
    QTest::newRow("lowest") << "1"
                            << "x" << 1 << "";
    QTest::newRow("blanks around the number") << " 7 "
                                              << "x" << 7 << "";
    // The whole text has to be a number: "12a" is not read as 12.
    QTest::newRow("digits then letters") << "12a"
                                         << "x" << 0 << "设备编号“12a”无效：请输入 1 到 255 之间的整数。";
    QTest::newRow("empty") << ""
                           << "" << 0 << "请输入设备编号。";
    // The call-control record carries one byte per terminal: 300 would be sent as 44.
    QTest::newRow("300") << "300"
                         << "high" << 0 << "设备编号 300 超出范围：终端编号为 1 到 255。";
    // The first number above the range, so the limit is tested right at its edge.
    QTest::newRow("256") << "256"
                         << "high" << 0 << "设备编号 256 超出范围：终端编号为 1 到 255。";
    // A number no int can hold is still reported as out of range, with its digits as typed, and
    // not as something that is no number.
    QTest::newRow("too large for int") << "99999999999"
                                       << "big" << 0 << "设备编号 99999999999 超出范围：终端编号为 1 到 255。";
    QTest::newRow("zero") << "0"
                          << "z" << 0 << "设备编号 0 超出范围：终端编号为 1 到 255。";
    QTest::newRow("negative") << "-4"
                              << "neg" << 0 << "设备编号 -4 超出范围：终端编号为 1 到 255。";
    // 5 is one of the taken numbers the test sets up, so it lies in the range and is refused all
    // the same.
    QTest::newRow("taken") << "5"
                           << "dup" << 0 << "设备编号 5 已存在：请换一个编号，或先删除已有的终端。";
}

void tst_QTermianlEditDlg::addReturnsTheNumberAndTheNameAsTyped()
{
    QFETCH(QString, idText);
    QFETCH(QString, nameText);
    QFETCH(int, id);
    QFETCH(QString, error);
    QTermianlEditDlg dlg;
    dlg.setTakenIds({ 5, 9 });
    // Before the dialog has run, both getters give their empty values.
    QCOMPARE(dlg.getID(), 0);
    QCOMPARE(dlg.getName(), QString());
    QString shown;
    bool stayedOpen = false;
    bool focusOnId = false;
    whenModalShown([&](QWidget *modal) {
        auto *edit = modal->findChild<QLineEdit *>(QStringLiteral("editDevID"));
        // The number goes in as key presses, the way an operator enters it, so the field's own
        // input handling takes part.
        QTest::keyClicks(edit, idText);
        modal->findChild<QLineEdit *>(QStringLiteral("editName"))->setText(nameText);
        QTest::mouseClick(modal->findChild<QPushButton *>(QStringLiteral("btnAdd")), Qt::LeftButton);
        // Read right after the click: an accepted dialog is hidden by then, a refusing one is
        // still open.
        stayedOpen = modal->isVisible();
        if (auto *label = modal->findChild<QLabel *>(QStringLiteral("labelError")))
            shown = label->isVisible() ? label->text() : QString();
        // The dialog's own focus widget: the window need not be active yet when the machine is busy.
        focusOnId = modal->focusWidget() == edit;
        // A dialog that refused the number would keep exec() waiting for ever, so it is closed
        // here, which makes the result Rejected.
        if (stayedOpen)
            QTest::mouseClick(modal->findChild<QPushButton *>(QStringLiteral("btnClose")), Qt::LeftButton);
    });
    QCOMPARE(dlg.exec(), int(error.isEmpty() ? QDialog::Accepted : QDialog::Rejected));
    QCOMPARE(shown, error);
    QCOMPARE(stayedOpen, !error.isEmpty());
    // After a refusal the cursor must be back in the number field, ready for a correction.
    if (!error.isEmpty())
        QVERIFY(focusOnId);
    QCOMPARE(dlg.getID(), id);
    // A name typed next to a refused number is not handed back either.
    QCOMPARE(dlg.getName(), error.isEmpty() ? nameText : QString());
}

void tst_QTermianlEditDlg::enterAddsAndEscapeCloses_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("result");
    QTest::newRow("enter") << int(Qt::Key_Return) << int(QDialog::Accepted);
    QTest::newRow("escape") << int(Qt::Key_Escape) << int(QDialog::Rejected);
}

void tst_QTermianlEditDlg::enterAddsAndEscapeCloses()
{
    QFETCH(int, key);
    QFETCH(int, result);
    QTermianlEditDlg dlg;
    whenModalShown([&](QWidget *modal) {
        auto *edit = modal->findChild<QLineEdit *>(QStringLiteral("editName"));
        modal->findChild<QLineEdit *>(QStringLiteral("editDevID"))->setText(QStringLiteral("3"));
        // The key is pressed in the name field, which shows that Enter adds from there too and not
        // only from the button.
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key(key));
    });
    QCOMPARE(dlg.exec(), result);
    // The number 3 was valid in both rows; after Escape it must still not be returned.
    QCOMPARE(dlg.getID(), result == QDialog::Accepted ? 3 : 0);
}

void tst_QTermianlEditDlg::closeButtonRejectsWithNothingTaken()
{
    QTermianlEditDlg dlg;
    int finished = 0;
    connect(&dlg, &QDialog::finished, [&finished] { ++finished; });
    whenModalShown([&](QWidget *modal) {
        // A valid number is entered on purpose, so the 0 below comes from the closing and not from
        // bad input.
        modal->findChild<QLineEdit *>(QStringLiteral("editDevID"))->setText(QStringLiteral("8"));
        QTest::mouseClick(modal->findChild<QPushButton *>(QStringLiteral("btnClose")), Qt::LeftButton);
    });
    QCOMPARE(dlg.exec(), int(QDialog::Rejected));
    QCOMPARE(dlg.getID(), 0);
    // Exactly one finished signal: the button must not end the dialog twice.
    QCOMPARE(finished, 1);
}

void tst_QTermianlEditDlg::isAFramelessTranslucentWindow()
{
    QTermianlEditDlg dlg;
    QVERIFY(dlg.windowFlags() & Qt::FramelessWindowHint);
    QVERIFY(dlg.isWindow());
    QVERIFY(dlg.testAttribute(Qt::WA_TranslucentBackground));
    QCOMPARE(dlg.size(), QSize(583, 102));
    QCOMPARE(dlg.windowTitle(), QStringLiteral("终端设置"));
}

void tst_QTermianlEditDlg::leftDragMovesTheWindowByTheCursorsDisplacement()
{
    QTermianlEditDlg dlg;
    dlg.move(100, 100);
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    const QPoint start = dlg.pos();
    auto send = [&dlg](QEvent::Type type, QPoint global, Qt::MouseButton button, Qt::MouseButtons buttons) {
        // The local position is worked out anew for each event because the window moves between
        // them; the global one is where the cursor is on the screen. Sent directly to the dialog,
        // the event does not go to a child widget under the cursor.
        QMouseEvent e(type, QPointF(dlg.mapFromGlobal(global)), QPointF(global), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(&dlg, &e);
    };
    const QPoint grab = dlg.mapToGlobal(QPoint(40, 50));
    send(QEvent::MouseButtonPress, grab, Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseMove, grab + QPoint(30, 20), Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseMove, grab + QPoint(10, 45), Qt::NoButton, Qt::LeftButton);
    // Displacement counts from the point grabbed, not from the last move: after moves to (30, 20)
    // and (10, 45) the window stands at (10, 45) and not at their sum, (40, 65).
    QCOMPARE(dlg.pos(), start + QPoint(10, 45));
    send(QEvent::MouseButtonRelease, grab + QPoint(10, 45), Qt::LeftButton, Qt::NoButton);
    // After the release a move drags nothing.
    send(QEvent::MouseMove, grab + QPoint(200, 200), Qt::NoButton, Qt::NoButton);
    QCOMPARE(dlg.pos(), start + QPoint(10, 45));
    // The right button does not drag.
    send(QEvent::MouseButtonPress, grab, Qt::RightButton, Qt::RightButton);
    send(QEvent::MouseMove, grab + QPoint(5, 5), Qt::NoButton, Qt::RightButton);
    QCOMPARE(dlg.pos(), start + QPoint(10, 45));
}

void tst_QTermianlEditDlg::paintsTheFramelessPanelLook()
{
    QTermianlEditDlg dlg;
    QImage img(dlg.size(), QImage::Format_ARGB32);
    // A new QImage holds arbitrary pixels, so it is cleared first; otherwise the alpha values
    // below would mean nothing.
    img.fill(Qt::transparent);
    // Without the flag for children, only the dialog's own painting is drawn and no field or
    // button covers the places checked.
    dlg.render(&img, QPoint(), QRegion(), QWidget::DrawWindowBackground);
    const int w = img.width();
    const int h = img.height();
    auto alphaAt = [&img](int x, int y) { return qAlpha(img.pixel(x, y)); };
    QCOMPARE(alphaAt(0, 0), 0);
    QCOMPARE(alphaAt(0, h / 2), 0);
    // Outline n at alpha 50, 40, 30, 20, 10 for n = 5 ... 1, on all four sides.
    const int alphas[] = { 0, 10, 20, 30, 40 };
    // The index is the distance from the edge and the alpha ten times that. Outline 5 is left out
    // because it lies on the white: black at alpha 50 over 255 gives about 205, which the bounds
    // at the end allow for.
    for (int n = 1; n <= 4; ++n) {
        // Two steps of tolerance cover the rounding when half-transparent colours are blended.
        QVERIFY2(qAbs(alphaAt(n, h / 2) - alphas[n]) <= 2, qPrintable(QString::number(alphaAt(n, h / 2))));
        // The mirrored pixel: with a width of 583, outline 1 is at x = 1 and at x = 581.
        QVERIFY(qAbs(alphaAt(w - 1 - n, h / 2) - alphas[n]) <= 2);
        QVERIFY(qAbs(alphaAt(w / 2, n) - alphas[n]) <= 2);
        QVERIFY(qAbs(alphaAt(w / 2, h - 1 - n) - alphas[n]) <= 2);
        QCOMPARE(qRed(img.pixel(n, h / 2)), 0);
    }
    // Inside: opaque white.
    QCOMPARE(img.pixel(6, 6), qRgba(255, 255, 255, 255));
    // The corner opposite (6, 6), since w - 7 is w - 1 - 6: the white must reach equally far on
    // both sides.
    QCOMPARE(img.pixel(w - 7, h - 7), qRgba(255, 255, 255, 255));
    // Outline 5 lies on the white: a faint grey.
    QVERIFY(qRed(img.pixel(5, h / 2)) < 255 && qRed(img.pixel(5, h / 2)) > 190);
}

QTEST_MAIN(tst_QTermianlEditDlg)
#include "tst_QTermianlEditDlg.moc"
