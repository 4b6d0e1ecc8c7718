// The control API's request bodies and path texts: every handler's parsing and checking must refuse or accept
// any bytes without reading out of bounds, and an accepted configuration patch must stay within the ranges.
#include "ApiJson.h"

#include <QCoreApplication>
#include <QJsonObject>

#include <cstdint>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    const int selector = data[0] % 6;
    const int devType = data[1] % 8;
    const std::string body(reinterpret_cast<const char *>(data + 2), size - 2);
    QJsonObject object;
    ApiJson::Error err;
    switch (selector) {
    case 0: {
        if (!ApiJson::parseObject(body, &object, &err))
            break;
        BS_CONFIG current;
        std::memset(&current, 0, sizeof current);
        current.DevType = devType;
        BS_CONFIG next;
        QStringList changed;
        if (ApiJson::applyConfigPatch(object, devType, current, &next, &changed, &err)) {
            // What the dialogs allow at most: no accepted patch may put a value beyond these.
            if (next.JBDepth > 1000 || next.ZoneMagic > 100 || next.Channel > 100 || next.CallMagic > 999999999)
                __builtin_trap();
            (void)ApiJson::configToJson(next);
        }
        break;
    }
    case 1: {
        int id = 0;
        QString name;
        if (ApiJson::parseObject(body, &object, &err) && ApiJson::parseNewTerminal(object, &id, &name, &err)
            && (id < 1 || id > 65535 || name.size() > 64))
            __builtin_trap();
        break;
    }
    case 2: {
        int next = 0;
        if (!ApiJson::parseObject(body, &object, &err))
            break;
        if (ApiJson::parseTerminalPatch(object, devType, &next, &err) && (next < 1 || next > 4))
            __builtin_trap();
        // The same body as a change (talk, listen, name), as a bulk write and as an acknowledgement.
        ApiJson::TerminalChange change;
        if (ApiJson::parseTerminalChange(object, devType, &change, &err)
            && ((!change.switches && !change.renames) || change.name.size() > 64
                || (change.switches && (change.status < 1 || change.status > 4))))
            __builtin_trap();
        QVector<ApiJson::TerminalBulkItem> items;
        if (ApiJson::parseTerminalBulk(object, &items, &err)) {
            if (items.isEmpty() || items.size() > ApiJson::MaxBulkTerminals)
                __builtin_trap();
            for (const ApiJson::TerminalBulkItem &item : qAsConst(items)) {
                if (item.id < 1 || item.id > 65535)
                    __builtin_trap();
            }
        }
        QVector<quint64> ids;
        bool all = false;
        if (ApiJson::parseAlarmAcknowledge(object, &ids, &all, &err)
            && (all ? !ids.isEmpty() : ids.isEmpty() || ids.size() > ApiJson::MaxAlarmIds))
            __builtin_trap();
        break;
    }
    case 3: {
        bool on = false;
        if (ApiJson::parseObject(body, &object, &err))
            ApiJson::parseRecordingSwitch(object, &on, &err);
        break;
    }
    case 4: {
        ApiJson::RecordingKey key;
        const QString text = QString::fromUtf8(body.data(), int(body.size()));
        if (ApiJson::parseRecordingId(text, &key) && ApiJson::recordingId(key) != text)
            __builtin_trap();
        (void)ApiJson::parseIsoTime(text);
        break;
    }
    default: {
        int v = 0;
        (void)ApiJson::parseIdSegment(body, 1, 65535, &v);
        (void)ApiJson::isSerialSegment(body);
        break;
    }
    }
    if (!err.code.isEmpty())
        (void)ApiJson::errorBody(err);
    return 0;
}
