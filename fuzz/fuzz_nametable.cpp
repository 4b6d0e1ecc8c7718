// The name table file, as an operator might have edited it: read it, then look names up.

#include "FuzzAppDir.h"
#include "catalogue/QNameTable.h"

#include "VelHalDef.h"

#include <QStringList>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 64 * 1024)
        return 0;
    static FuzzAppDir dir;
    dir.write(QStringLiteral("\\config\\NameTable.txt"), data, size);
    QNameTable table;
    // Serials and identifiers taken from the input itself, so that look-ups also hit.
    const QStringList lines = QString::fromLatin1(reinterpret_cast<const char *>(data), int(size)).split('\n');
    for (int i = 0; i < lines.size() && i < 8; ++i) {
        const QString serial = lines[i].section(',', 0, 0);
        table.getNameBySerial(serial);
        const QByteArray s = serial.toLatin1().leftJustified(SERIAL_BUFFER_SIZE - 1, '\0', true);
        char buffer[SERIAL_BUFFER_SIZE] = {};
        memcpy(buffer, s.constData(), size_t(s.size()));
        table.getNameByDevID(calcDevID(buffer, SERIAL_BUFFER_SIZE, DEV_ID_BITS));
    }
    table.getNameBySerial(QString());
    table.getNameByDevID(0);
    return 0;
}
