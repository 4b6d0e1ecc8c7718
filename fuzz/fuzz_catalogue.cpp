// The switcher catalogue file: read it, then walk every brand and model as the configuration dialogs do.

#include "FuzzAppDir.h"
#include "catalogue/QSwitcherInfo.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 64 * 1024)
        return 0;
    static FuzzAppDir dir;
    dir.write(QStringLiteral("\\config\\TallyCfg-v2-HX720.txt"), data, size);
    QSwitcherInfo catalogue;
    const QList<int> brands = catalogue.getBrandIdList();
    for (int brand : brands) {
        QString cn, en;
        catalogue.getBrandInfoByID(brand, &cn, &en);
        const QList<int> models = catalogue.getModelIdListByBrandID(brand);
        for (int model : models) {
            int tally = 0, gpio = 0;
            catalogue.getModelInfoByID(brand, model, &cn, &en, &tally, &gpio);
        }
    }
    // Unknown identifiers leave the outputs alone.
    QString cn, en;
    int tally = 0, gpio = 0;
    catalogue.getBrandInfoByID(-1, &cn, &en);
    catalogue.getModelInfoByID(-1, -1, &cn, &en, &tally, &gpio);
    return 0;
}
