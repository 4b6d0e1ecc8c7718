#pragma once

// A device configuration seen field by field, by the key names of the configuration text: the values as
// text (decimal, or dotted for addresses), the difference of two records, and the ranges a value read from
// outside (a site file) must lie in.

#include "VelHalApiGlobal.h"
#include "VelHalDef.h"

#include <QList>
#include <QString>
#include <QStringList>

struct FieldChange
{
    QString key;
    QString before;
    QString after;
    bool operator==(const FieldChange &o) const { return key == o.key && before == o.before && after == o.after; }
};

namespace ConfigFields {

// The keys an operator can set on a device of this type, in the order the set sends them; empty for a type
// without a configuration text.
VELHALAPI_EXPORT QStringList settableKeys(int devType);
// "9", "192.168.1.20"; empty for an unknown key.
VELHALAPI_EXPORT QString valueText(const BS_CONFIG &cfg, const QString &key);
// The settable fields whose values differ, in key order.
VELHALAPI_EXPORT QList<FieldChange> diff(int devType, const BS_CONFIG &before, const BS_CONFIG &after);
// Parses `text` as a value of `key` and checks its range; false with a reason (in Chinese, shown to the
// operator) when it does not fit. Addresses are dotted quads, integers decimal.
VELHALAPI_EXPORT bool parseValue(const QString &key, const QString &text, quint32 *bits, QString *why);
// The range an integer field accepts from outside (what the devices' own values span).
VELHALAPI_EXPORT void range(const QString &key, qint64 *min, qint64 *max);

} // namespace ConfigFields
