/*
 * Holds one model's values exactly as given, with no range check.
 */
#include "QSwticherModel.h"

QSwticherModel::QSwticherModel(int id, QString nameCN, QString nameEN, int tallyType, int gpioType)
    : m_id(id)
    , m_nameCN(std::move(nameCN))
    , m_nameEN(std::move(nameEN))
    , m_tallyType(tallyType)
    , m_gpioType(gpioType)
{
}
