/*
 * Keeps the models of one brand as owned objects in insertion order and answers queries by walking
 * that list.
 */
#include "QSwitcherBrand.h"

#include "VelHalDef.h"

QSwitcherBrand::QSwitcherBrand(int id, QString nameCN, QString nameEN)
    : m_id(id)
    , m_nameCN(std::move(nameCN))
    , m_nameEN(std::move(nameEN))
{
}

QSwitcherBrand::~QSwitcherBrand()
{
    qDeleteAll(m_models);
}

// Appends without looking for the ID, so a repeated ID also shows up twice in getIDList().
void QSwitcherBrand::insert(int modelId, QString nameCN, QString nameEN, int tallyType, int gpioType)
{
    m_models.append(new QSwticherModel(modelId, std::move(nameCN), std::move(nameEN), tallyType, gpioType));
}

QList<int> QSwitcherBrand::getIDList() const
{
    QList<int> ids;
    for (const QSwticherModel *m : m_models)
        ids.append(m->getId());
    return ids;
}

int QSwitcherBrand::getModelInfoByID(int modelId, QString *nameCN, QString *nameEN, int *tallyType, int *gpioType) const
{
    const QSwticherModel *found = nullptr;
    // There is no early exit: a later model with the same ID replaces the earlier match.
    for (const QSwticherModel *m : m_models) {
        if (m->getId() == modelId)
            found = m;
    }
    // An unknown model is not an error, so callers see it only by their outputs staying unchanged.
    if (!found)
        return ResultOk;
    if (nameCN)
        *nameCN = found->getNameCN();
    if (nameEN)
        *nameEN = found->getNameEN();
    if (tallyType)
        *tallyType = found->getTallyType();
    if (gpioType)
        *gpioType = found->getGpioType();
    return ResultOk;
}
