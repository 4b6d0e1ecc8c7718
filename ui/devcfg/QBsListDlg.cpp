#include "QBsListDlg.h"

QBsListDlg::QBsListDlg(QWidget *parent)
    : QWidget(parent)
{
}
