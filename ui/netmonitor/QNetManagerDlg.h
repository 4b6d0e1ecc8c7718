#pragma once

#include <QWidget>

// Placeholder page until the page is built.
class QNetManagerDlg : public QWidget
{
    Q_OBJECT
public:
    explicit QNetManagerDlg(QWidget *parent = nullptr);
};
