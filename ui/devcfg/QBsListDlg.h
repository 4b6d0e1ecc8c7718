#pragma once

#include <QWidget>

// Placeholder page until the page is built.
class QBsListDlg : public QWidget
{
    Q_OBJECT
public:
    explicit QBsListDlg(QWidget *parent = nullptr);
};
