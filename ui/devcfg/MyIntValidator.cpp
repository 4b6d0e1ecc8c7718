/*
 * Checks text during typing as a whole decimal number within bottom() to top(): with 1 to 100,
 * "100" passes, while "101", "0" and "-" are refused.
 */
#include "MyIntValidator.h"

MyIntValidator::MyIntValidator(QObject *parent)
    : QIntValidator(parent)
{
}

MyIntValidator::MyIntValidator(int bottom, int top, QObject *parent)
    : QIntValidator(bottom, top, parent)
{
}

QValidator::State MyIntValidator::validate(QString &input, int &pos) const
{
    Q_UNUSED(pos)
    if (input.isEmpty())
        return Intermediate;
    bool ok = false;
    const int value = input.toInt(&ok, 10);
    if (!ok || value < bottom() || value > top())
        return Invalid;
    return Acceptable;
}
