#pragma once

#include <QIntValidator>

// An integer validator that refuses every keystroke leaving the range, where QIntValidator lets
// out-of-range numbers through as intermediate. An emptied field stays allowed.
class MyIntValidator : public QIntValidator
{
    Q_OBJECT
public:
    explicit MyIntValidator(QObject *parent = nullptr);
    MyIntValidator(int bottom, int top, QObject *parent = nullptr);

    State validate(QString &input, int &pos) const override;
};
