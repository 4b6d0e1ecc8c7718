// Rows of the map's table as anyone with the database file could have left them, loaded by the map model and
// read back as the map page does. Invariant: every image path lies inside the panorama image folder.

#include "FuzzAppDir.h"
#include "FuzzRows.h"
#include "panorama/QPanoramaInfo.h"

#include <QDir>
#include <QFileInfo>
#include <cstdio>
#include <cstdlib>

namespace {
void check(bool ok, const char *what)
{
    if (!ok) {
        fprintf(stderr, "invariant broken: %s\n", what);
        abort();
    }
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 8192)
        return 0;
    static FuzzAppDir dir;
    FuzzBytes in(data, size);
    const bool unique = in.byte() & 1;
    const QStringList schema = { QStringLiteral("CREATE TABLE Panorama (serial TEXT%1, x INTEGER, y INTEGER, "
                                                "width INTEGER, height INTEGER, online_image TEXT, offline_image TEXT, "
                                                "maintenance_image TEXT, use_status INTEGER, name TEXT)")
                                     .arg(unique ? QStringLiteral(" UNIQUE") : QString()) };
    if (!fuzzFillTable(schema, QStringLiteral("Panorama"), 10, in, 48))
        return 0;
    const QString images = QDir::cleanPath(QAppDir::filePath(QStringLiteral("\\panorama\\images")));
    auto inside = [&images](const QString &path) {
        // An empty name (no image) gives the folder itself.
        const QString clean = QDir::cleanPath(path);
        const bool ok = path.isEmpty() || clean == images || clean.startsWith(images + QLatin1Char('/'));
        if (!ok)
            fprintf(stderr, "image path %s, folder %s\n", qPrintable(path), qPrintable(images));
        return ok;
    };
    QPanoramaInfo model;
    const QStringList serials = model.getAllBsSrial();
    for (const QString &serial : serials) {
        check(inside(model.getBsOnlineImagePath(serial)), "online image outside the image folder");
        check(inside(model.getBsOfflineImagePath(serial)), "offline image outside the image folder");
        check(inside(model.getBsMaintenanceImagePath(serial)), "maintenance image outside the image folder");
        model.getBsName(serial);
        model.getUseStatus(serial);
    }
    // Edits of what was loaded, as the placement editor makes them.
    if (!serials.isEmpty()) {
        model.ChangeUseStatus(serials.first(), PANO_DEV_USE_MAINTENANCE);
        model.DeleteBs(serials.last());
    }
    check(model.AddBs(QStringLiteral("fuzz"), 1, 2, 3, 4, QStringLiteral("../x.png"), QStringLiteral("a.png"),
                      QStringLiteral("b.png"), PANO_DEV_USE_NORMAL, QStringLiteral("n"))
              != 0,
          "a placement with an image outside the folder was stored");
    return 0;
}
