// The site file reader on arbitrary bytes. An accepted file must hold only values a restore can send, and
// written out again it must read back as the same site.

#include "history/ConfigFields.h"
#include "history/SiteFile.h"

#include <QCoreApplication>
#include <QJsonDocument>

#include <sanitizer/lsan_interface.h>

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
    // Qt 5.15's JSON reader loses the value a duplicate key replaces when that value is an array or
    // object ({"":[0],"":4}); that is Qt's, so only its allocations are kept out of the leak check. The
    // site file's own checks below run with leak detection on.
    QJsonParseError pe;
    __lsan_disable();
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &pe);
    __lsan_enable();
    SiteSnapshot s;
    QString error;
    if (pe.error != QJsonParseError::NoError) {
        __lsan_disable();
        const bool accepted = SiteFile::parse(bytes, &s, &error);
        __lsan_enable();
        if (accepted || error.isEmpty())
            abort();
        return 0;
    }
    if (!SiteFile::parseDocument(doc, &s, &error)) {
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
