/*
 * Builds the switcher catalogue from a text file in the constructor and answers queries from
 * memory afterwards. Each usable line goes through insert(), which finds or creates the brand and
 * hands the model to it. Model queries find the brand first and then pass on to it.
 */
#include "QSwitcherInfo.h"

#include "VelHalDef.h"
#include "CatalogueFile.h"

namespace {
const char kCatalogueFile[] = "\\config\\TallyCfg-v2-HX720.txt";
// The file format reads lines in pieces of this many characters; a longer line becomes several lines.
constexpr qint64 kMaxLineChars = 128;
// insert() reads f[0] to f[7], so fewer fields would index past the list; extra ones are ignored.
constexpr int kFieldCount = 8;
}

QSwitcherInfo::QSwitcherInfo()
{
    // A number that does not parse becomes 0, since toInt() is called without a success flag.
    CatalogueFile::readFields(kCatalogueFile, kMaxLineChars, [this](const QStringList &f) {
        // A short line (an empty one included) has no model to offer: skip it rather than invent fields.
        if (f.size() >= kFieldCount)
            insert(f[0].toInt(), f[1], f[2], f[3].toInt(), f[4], f[5], f[6].toInt(), f[7].toInt());
    });
}

QSwitcherInfo::~QSwitcherInfo()
{
    qDeleteAll(m_brands);
}

void QSwitcherInfo::insert(int brandId, QString brandNameCN, QString brandNameEN, int modelId, QString modelNameCN,
                           QString modelNameEN, int tallyType, int gpioType)
{
    // Brands are matched by ID alone, so lines of one brand need not be adjacent in the file.
    QSwitcherBrand *brand = findBrand(brandId);
    if (!brand) {
        brand = new QSwitcherBrand(brandId, std::move(brandNameCN), std::move(brandNameEN));
        m_brands.append(brand);
    }
    brand->insert(modelId, std::move(modelNameCN), std::move(modelNameEN), tallyType, gpioType);
}

QList<int> QSwitcherInfo::getBrandIdList() const
{
    QList<int> ids;
    for (const QSwitcherBrand *b : m_brands)
        ids.append(b->getId());
    return ids;
}

int QSwitcherInfo::getBrandInfoByID(int brandId, QString *nameCN, QString *nameEN) const
{
    if (const QSwitcherBrand *b = findBrand(brandId)) {
        if (nameCN)
            *nameCN = b->getNameCN();
        if (nameEN)
            *nameEN = b->getNameEN();
    }
    return ResultOk;
}

QList<int> QSwitcherInfo::getModelIdListByBrandID(int brandId) const
{
    const QSwitcherBrand *b = findBrand(brandId);
    // An unknown brand gives the same empty list as a brand without models.
    return b ? b->getIDList() : QList<int>();
}

int QSwitcherInfo::getModelInfoByID(int brandId, int modelId, QString *nameCN, QString *nameEN, int *tallyType,
                                    int *gpioType) const
{
    if (const QSwitcherBrand *b = findBrand(brandId))
        b->getModelInfoByID(modelId, nameCN, nameEN, tallyType, gpioType);
    return ResultOk;
}

// Returns a pointer the catalogue still owns, or null when no brand has the ID.
QSwitcherBrand *QSwitcherInfo::findBrand(int brandId) const
{
    for (QSwitcherBrand *b : m_brands) {
        if (b->getId() == brandId)
            return b;
    }
    return nullptr;
}
