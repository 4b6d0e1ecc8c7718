#pragma once

#include "QSwticherModel.h"
#include "VelHalApiGlobal.h"

#include <QList>
#include <QObject>
#include <QString>

// One switcher brand and its models, in the order the catalogue file lists them.
class VELHALAPI_EXPORT QSwitcherBrand : public QObject
{
    Q_OBJECT
public:
    QSwitcherBrand(int id, QString nameCN, QString nameEN);
    ~QSwitcherBrand() override;

    int getId() const { return m_id; }
    QString getNameCN() const { return m_nameCN; }
    QString getNameEN() const { return m_nameEN; }

    void insert(int modelId, QString nameCN, QString nameEN, int tallyType, int gpioType);
    QList<int> getIDList() const;
    // Always 0. Outputs are written only when the model exists; model IDs may repeat, the last one answers.
    int getModelInfoByID(int modelId, QString *nameCN, QString *nameEN, int *tallyType, int *gpioType) const;

private:
    int m_id;
    QString m_nameCN;
    QString m_nameEN;
    QList<QSwticherModel *> m_models;
};
