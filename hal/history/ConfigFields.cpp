/*
 * Turns configuration fields into text and back, using key names to reach them through
 * WxConfigCodec. Both directions ask the codec whether a key is known and whether it is an
 * address; the rest are handled as signed decimal integers. The difference of two records is taken
 * on the texts, so it lists just what an operator would see change.
 */
#include "ConfigFields.h"

#include "WireText.h"
#include "link/WxConfigCodec.h"

#include <QCoreApplication>

namespace ConfigFields {

QStringList settableKeys(int devType)
{
    QStringList out;
    // The key list ends with a null pointer, and the list itself may be null; both give an end to
    // the loop.
    const char *const *keys = WxConfigCodec::settableKeys(devType);
    for (; keys && *keys; ++keys)
        out << QString::fromLatin1(*keys);
    return out;
}

QString valueText(const BS_CONFIG &cfg, const QString &key)
{
    const QByteArray k = key.toLatin1();
    quint32 bits = 0;
    if (!WxConfigCodec::fieldBits(cfg, k.constData(), &bits))
        return QString();
    if (WxConfigCodec::isAddressKey(k.constData())) {
        char dotted[16];
        const int n = WireText::formatDottedAddress(bits, dotted);
        return QString::fromLatin1(dotted, n);
    }
    // The cast restores the sign: bits 0xFFFFFFFF read as "-1".
    return QString::number(qint32(bits));
}

QList<FieldChange> diff(int devType, const BS_CONFIG &before, const BS_CONFIG &after)
{
    QList<FieldChange> out;
    for (const QString &key : settableKeys(devType)) {
        const QString a = valueText(before, key);
        const QString b = valueText(after, key);
        if (a != b)
            out.append({ key, a, b });
    }
    return out;
}

void range(const QString &key, qint64 *min, qint64 *max)
{
    struct Bound
    {
        const char *key;
        qint64 min, max;
    };
    // What devices hold, which is wider than the dialogs' validators (zone passwords of four digits are
    // common); every other integer field is a list index or a flag.
    static const Bound bounds[] = {
        { "Channel", 0, 255 }, { "CallMagic", 0, 999999999 }, { "ZoneMagic", 0, 999999999 }, { "JBDepth", 0, 65535 },
        { "LocalId", 0, 255 }, { "GroupId", 0, 255 },         { "AtemPort", 0, 65535 },
    };
    *min = 0;
    *max = 255;
    // A key missing from the table keeps the default of 0 to 255, and an unknown key does too;
    // parseValue() rejects unknown ones beforehand.
    for (const Bound &b : bounds) {
        if (key == QLatin1String(b.key)) {
            *min = b.min;
            *max = b.max;
        }
    }
}

bool parseValue(const QString &key, const QString &text, quint32 *bits, QString *why)
{
    const QByteArray k = key.toLatin1();
    quint32 dummy;
    // The zeroed record only serves to ask the codec whether the key exists; the value read from
    // it is dropped.
    BS_CONFIG probe {};
    if (!WxConfigCodec::fieldBits(probe, k.constData(), &dummy)) {
        *why = QCoreApplication::translate("ConfigFields", "未知字段 %1").arg(key.left(64));
        return false;
    }
    if (WxConfigCodec::isAddressKey(k.constData())) {
        if (!WireText::parseStrictAddress(text, bits)) {
            *why = QCoreApplication::translate("ConfigFields", "字段 %1 的地址 \"%2\" 无效").arg(key, text.left(32));
            return false;
        }
        return true;
    }
    bool ok = false;
    // Parsed in 64 bits so that a large number fails the range check instead of wrapping:
    // "4294967296" would be 0 in 32 bits. Text that is no number also yields 0, so the flag must
    // be tested too.
    const qint64 v = text.toLongLong(&ok);
    qint64 lo, hi;
    range(key, &lo, &hi);
    if (!ok || v < lo || v > hi) {
        *why = QCoreApplication::translate("ConfigFields", "字段 %1 的值 \"%2\" 超出范围 %3 到 %4")
                   .arg(key, text.left(32))
                   .arg(lo)
                   .arg(hi);
        return false;
    }
    *bits = quint32(qint32(v));
    return true;
}

} // namespace ConfigFields
