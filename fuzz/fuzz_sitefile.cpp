// The site file reader on arbitrary bytes. An accepted file must hold only values a restore can send, and
// written out again it must read back as the same site.

#include "history/ConfigFields.h"
#include "history/SiteFile.h"

#include <QCoreApplication>

#include <cstdint>
#include <cstdlib>

// The reader's messages go through QCoreApplication::translate, which keeps its state in the application
// object; one for the whole run, as in the program.
extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Above the reader's own bound only the size check runs; keep the inputs where the parser works.
    if (size > 256 * 1024)
        return 0;
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), int(size));
    SiteSnapshot s;
    QString error;
    if (!SiteFile::parse(bytes, &s, &error)) {
        if (error.isEmpty())
            abort();
        return 0;
    }
    for (const SiteDevice &d : s.devices) {
        const QStringList keys = ConfigFields::settableKeys(d.type);
        for (auto it = d.fields.begin(); it != d.fields.end(); ++it) {
            quint32 bits;
            QString why;
            if (!keys.contains(it.key()) || !ConfigFields::parseValue(it.key(), it.value(), &bits, &why))
                abort();
        }
    }
    for (const SitePlacement &p : s.placements) {
        if (!SiteFile::isPlainFileName(p.onlineImage) || !SiteFile::isPlainFileName(p.offlineImage)
            || !SiteFile::isPlainFileName(p.maintenanceImage))
            abort();
    }
    SiteSnapshot again;
    if (!SiteFile::parse(SiteFile::toJson(s), &again, &error) || again.devices.size() != s.devices.size()
        || again.terminals.size() != s.terminals.size() || again.placements.size() != s.placements.size()
        || again.settings != s.settings)
        abort();
    return 0;
}
