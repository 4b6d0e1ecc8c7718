#pragma once

#include <QObject>
#include <QString>

// One line of the name table: a serial exactly as written, its name, and the serial's DevID.
class QNameInfo : public QObject
{
    Q_OBJECT
public:
    QNameInfo(QString serial, QString name);

    QString getSerial() const { return m_serial; }
    QString getName() const { return m_name; }
    unsigned int getDevId() const { return m_devId; }

    // DevID of a serial's UTF-8 text. A serial shorter than 24 characters is read from a zero-filled buffer,
    // so its missing digits count as 0xFF bytes (as for serials the link decodes) and nothing past it is read.
    static unsigned int devIdOf(const QString &serial);

private:
    QString m_serial;
    QString m_name;
    unsigned int m_devId;
};
