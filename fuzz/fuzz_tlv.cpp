// The TLV walk of received data frames, directly and through the data routing's receive slots: every
// record handed on must lie inside the data.

#include "registry/QDataProcess.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {
volatile unsigned sink;
const char *g_begin;
const char *g_end;

void check(uchar, uint len, void *p)
{
    const char *v = static_cast<const char *>(p);
    if (len && (v < g_begin || v + len > g_end))
        abort();
    unsigned s = 0;
    for (uint i = 0; i < len; ++i)
        s += uchar(v[i]);
    sink = sink + s;
}

struct Routing
{
    QDataProcess dp;
    Routing()
    {
        QObject::connect(&dp, &QDataProcess::reportTerminalCallCtrl, check);
        QObject::connect(&dp, &QDataProcess::reportTerminalCallStatus, check);
        QObject::connect(&dp, &QDataProcess::reportDispatchData, check);
        QObject::connect(&dp, &QDataProcess::reportDispatchAckData, check);
        QObject::connect(&dp, &QDataProcess::reportDispatchReleaseData, check);
        QObject::connect(&dp, &QDataProcess::reportTerminalCallGetStatus, check);
    }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Data frames carry at most one payload.
    if (size > 1460)
        return 0;
    static Routing routing;
    const QVector<TlvRecordRef> records = walkTlvRecords(data, uint(size));
    for (const TlvRecordRef &r : records) {
        if (size_t(r.valueOffset) + r.len > size || r.valueOffset < 2)
            abort();
    }
    char *copy = static_cast<char *>(malloc(size ? size : 1));
    memcpy(copy, data, size);
    g_begin = copy;
    g_end = copy + size;
    routing.dp.on_recvDataRelay(copy, short(size));
    routing.dp.on_recvDataProxy(copy, short(size));
    free(copy);
    return 0;
}
