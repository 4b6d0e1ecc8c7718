#pragma once

#include "VelHalApiGlobal.h"

#include <QObject>
#include <QString>

// One video-switcher model of the catalogue, with the tally presets the configuration dialogs apply
// when the operator picks it.
class VELHALAPI_EXPORT QSwticherModel : public QObject
{
    Q_OBJECT
public:
    QSwticherModel(int id, QString nameCN, QString nameEN, int tallyType, int gpioType);

    int getId() const { return m_id; }
    QString getNameCN() const { return m_nameCN; }
    QString getNameEN() const { return m_nameEN; }
    // Index into the tally-type list of the configuration dialogs.
    int getTallyType() const { return m_tallyType; }
    // Index into the 25-pin type list of the configuration dialogs.
    int getGpioType() const { return m_gpioType; }

private:
    int m_id;
    QString m_nameCN;
    QString m_nameEN;
    int m_tallyType;
    int m_gpioType;
};
