#include "QNetManagerDlg.h"

QNetManagerDlg::QNetManagerDlg(QWidget *parent)
    : QWidget(parent)
{
}
