/*
 * Fills in ID and status; the reported status keeps its default.
 */
#include "QTerminalInfo.h"

QTerminalInfo::QTerminalInfo(int id, int status)
    : m_id(id)
    , m_status(status)
{
}
