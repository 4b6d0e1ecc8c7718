/*
 * Checks which texts an integer field with a lower and an upper limit lets in, once by typing into
 * a line edit and once by asking the validator directly. A line edit drops a key when the
 * resulting text is Invalid, so the text shown at the end consists of the keys that were let
 * through. An empty text has to be Intermediate, as a field could otherwise not be cleared.
 */
#include "devcfg/MyIntValidator.h"

#include <QLineEdit>
#include <QtTest>

// The validator behind every integer field of the configuration dialogs.
class tst_MyIntValidator : public QObject
{
    Q_OBJECT
private slots:
    void keystrokes_data();
    void keystrokes();
    void states_data();
    void states();
};

void tst_MyIntValidator::keystrokes_data()
{
    QTest::addColumn<int>("bottom");
    QTest::addColumn<int>("top");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");

    QTest::newRow("channel 100 accepted") << 0 << 100 << "100"
                                          << "100";
    // The field holds 10 when the last key arrives; 101 is over the limit, so just that key is
    // lost.
    QTest::newRow("channel 101 refused at the last key") << 0 << 100 << "101"
                                                         << "10";
    QTest::newRow("channel 0 accepted") << 0 << 100 << "0"
                                        << "0";
    // The 0 is refused at once, so the 5 arrives in an empty field.
    QTest::newRow("repeater channel refuses 0") << 1 << 100 << "05"
                                                << "5";
    QTest::newRow("call password tenth digit refused") << 1 << 999999999 << "1234567890"
                                                       << "123456789";
    QTest::newRow("buffer depth refuses 0") << 1 << 1000 << "0"
                                            << "";
    QTest::newRow("buffer depth fourth digit over 1000") << 1 << 1000 << "1001"
                                                         << "100";
    // The prefixes 1, 10 and 100 have to pass as well, or 1000 could not be typed.
    QTest::newRow("buffer depth 1000 accepted") << 1 << 1000 << "1000"
                                                << "1000";
    QTest::newRow("extension number 1..99") << 1 << 99 << "990"
                                            << "99";
    QTest::newRow("group number refuses 33") << 1 << 32 << "33"
                                             << "3";
    // Refused at the first key, although a sign could begin a number.
    QTest::newRow("lone minus refused") << 0 << 100 << "-"
                                        << "";
    QTest::newRow("lone plus refused") << 0 << 100 << "+"
                                       << "";
    // A refused key does not end the typing: the a is dropped and the 2 still follows the 4.
    QTest::newRow("letters refused") << 0 << 100 << "4a2"
                                     << "42";
}

void tst_MyIntValidator::keystrokes()
{
    QFETCH(int, bottom);
    QFETCH(int, top);
    QFETCH(QString, typed);
    QFETCH(QString, shown);

    QLineEdit edit;
    // setValidator does not take ownership; the line edit deletes the validator because it is its
    // parent.
    edit.setValidator(new MyIntValidator(bottom, top, &edit));
    QTest::keyClicks(&edit, typed);
    QCOMPARE(edit.text(), shown);
}

void tst_MyIntValidator::states_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<int>("state");

    QTest::newRow("empty is intermediate") << "" << int(QValidator::Intermediate);
    QTest::newRow("inside") << "50" << int(QValidator::Acceptable);
    QTest::newRow("bottom") << "1" << int(QValidator::Acceptable);
    QTest::newRow("top") << "1000" << int(QValidator::Acceptable);
    // Invalid and not Intermediate, so the 0 is stopped while typing and not when the field is
    // left.
    QTest::newRow("below") << "0" << int(QValidator::Invalid);
    QTest::newRow("above") << "1001" << int(QValidator::Invalid);
    // As a floating-point number this would be 1000 and inside the limits, so the row shows that
    // only whole-number notation counts.
    QTest::newRow("not a number") << "1e3" << int(QValidator::Invalid);
}

void tst_MyIntValidator::states()
{
    QFETCH(QString, input);
    QFETCH(int, state);

    MyIntValidator validator(1, 1000);
    // validate takes the position by reference and so needs a variable; the end of the text is
    // where typing leaves the cursor.
    int pos = input.size();
    QCOMPARE(int(validator.validate(input, pos)), state);
}

QTEST_MAIN(tst_MyIntValidator)
#include "tst_MyIntValidator.moc"
