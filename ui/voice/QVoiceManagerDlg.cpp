#include "QVoiceManagerDlg.h"

QVoiceManagerDlg::QVoiceManagerDlg(QWidget *parent)
    : QWidget(parent)
{
}
