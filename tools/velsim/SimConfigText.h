#pragma once

// The device side of the configuration text: what a device of each type reports and what it expects in a
// configuration set, key for key. Written apart from the library's codec so each side checks the other.

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

namespace SimConfigText {

// Values as text, keyed by the configuration key ("Channel" -> "7", "IPAddress" -> "10.0.0.2").
using Values = QMap<QByteArray, QByteArray>;

// Types 0, 1, 4, 5 and 6 carry a configuration text; 2 and 3 do not.
bool isConfigurable(int devType);
// Keys of a configuration set of this type, in the order they must appear after "Serial".
QList<QByteArray> setKeys(int devType);
bool isAddressKey(const QByteArray &key);
// Types 0 and 1 end their set text with an empty line.
bool endsWithEmptyLine(int devType);

// The text a configuration set for this device must carry (without the terminating NUL).
QByteArray setText(int devType, const QByteArray &serial, const Values &values);
// A report: Serial, DevType and Version, then the keys of the type in set order.
QByteArray reportText(int devType, const QByteArray &serial, int version, const Values &values);

// A plausible configuration of one device of the type, reproducible from the seed.
Values defaultValues(int devType, quint32 seed, const QByteArray &ipAddress);

// Serial of a received set payload (text after "Serial:" up to the first line end); empty when absent.
QByteArray serialOfSet(const QByteArray &payload);

struct SetCheck
{
    bool ok = false;
    QString problem; // what differed from the expected form, when not ok
    Values values; // values read from the text (also when the form is off, as far as they could be read)
};
// Checks a received configuration-set payload (NUL included) against the exact form of the type.
SetCheck checkSet(int devType, const QByteArray &payload);

// C-style escaping for one-line output (\n, \0, \\, non-printables as \xHH) and its inverse.
QByteArray escape(const QByteArray &bytes);
QByteArray unescape(const QByteArray &text);

} // namespace SimConfigText
