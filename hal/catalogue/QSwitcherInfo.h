#pragma once

#include "QSwitcherBrand.h"
#include "QSwticherModel.h"
#include "VelHalApiGlobal.h"

#include <QList>
#include <QObject>
#include <QString>

// The video-switcher catalogue, read once from "config\TallyCfg-v2-HX720.txt" (GB2312, one model per line:
// brand id, brand CN, brand EN, model id, model CN, model EN, tally type, 25-pin type).
class VELHALAPI_EXPORT QSwitcherInfo : public QObject
{
    Q_OBJECT
public:
    // Reads the catalogue file; a missing or unreadable file gives an empty catalogue.
    QSwitcherInfo();
    ~QSwitcherInfo() override;

    // The first line of a brand fixes its names; later lines of the same brand only add models.
    void insert(int brandId, QString brandNameCN, QString brandNameEN, int modelId, QString modelNameCN,
                QString modelNameEN, int tallyType, int gpioType);

    QList<int> getBrandIdList() const;
    // Always 0; the outputs are left untouched when no brand has the ID.
    int getBrandInfoByID(int brandId, QString *nameCN, QString *nameEN) const;
    QList<int> getModelIdListByBrandID(int brandId) const;
    // Always 0; the outputs are left untouched when the brand or the model is not found.
    int getModelInfoByID(int brandId, int modelId, QString *nameCN, QString *nameEN, int *tallyType,
                         int *gpioType) const;

private:
    QSwitcherBrand *findBrand(int brandId) const;

    QList<QSwitcherBrand *> m_brands;
};
