#include "QTerminalManagerDlg.h"

QTerminalManagerDlg::QTerminalManagerDlg(QWidget *parent)
    : QWidget(parent)
{
}
