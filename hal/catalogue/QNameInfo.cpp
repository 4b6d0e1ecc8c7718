/*
 * Pairs a serial with its name and computes the DevID once, when the entry is built.
 */
#include "QNameInfo.h"

#include "VelHalDef.h"

#include <algorithm>
#include <cstring>

// The DevID is computed from the member because the parameter has been moved from.
QNameInfo::QNameInfo(QString serial, QString name)
    : m_serial(std::move(serial))
    , m_name(std::move(name))
    , m_devId(devIdOf(m_serial))
{
}

unsigned int QNameInfo::devIdOf(const QString &serial)
{
    const QByteArray utf8 = serial.toUtf8();
    char buf[SERIAL_BUFFER_SIZE] = {};
    std::memcpy(buf, utf8.constData(), size_t(std::min(utf8.size(), SERIAL_BUFFER_SIZE - 1)));
    return calcDevID(buf, SERIAL_BUFFER_SIZE, DEV_ID_BITS);
}
