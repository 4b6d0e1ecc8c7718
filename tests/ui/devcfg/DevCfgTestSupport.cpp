/*
 * Finds a 32-bit field of a configuration record by its name, so that test tables can name fields
 * as text. A table built on the first call maps names to byte offsets, and a lookup adds the
 * offset to the address of the record passed in. The result points into the caller's record and is
 * valid as long as that is; a name outside the table gives null.
 */
#include "DevCfgTestSupport.h"

#include <QHash>

#include <cstddef>

uint32_t *configField(BS_CONFIG &cfg, const QString &name)
{
// Name and offset come from the same token, so they cannot disagree, and a field that BS_CONFIG
// lacks does not compile.
#define FIELD(f)                                                                                                       \
    {                                                                                                                  \
        QStringLiteral(#f), offsetof(BS_CONFIG, f)                                                                     \
    }
    static const QHash<QString, size_t> offsets = { FIELD(Version),          FIELD(DevID),
                                                    FIELD(DevIDSum),         FIELD(DevType),
                                                    FIELD(ScenarioType),     FIELD(SilenceThreshold),
                                                    FIELD(SilenceSuppress),  FIELD(TallyType),
                                                    FIELD(TallyGpioType),    FIELD(DhcpEnable),
                                                    FIELD(Channel),          FIELD(CallMagic),
                                                    FIELD(ZoneMagic),        FIELD(WirelessRepeat),
                                                    FIELD(RunningMode),      FIELD(JBDepth),
                                                    FIELD(GroupModeInitial), FIELD(NwTallyEnable),
                                                    FIELD(NetworkSync),      FIELD(IPAddress),
                                                    FIELD(Netmask),          FIELD(Gateway),
                                                    FIELD(ManagerIp),        FIELD(AtemIp),
                                                    FIELD(AtemPort),         FIELD(SwitcherBand),
                                                    FIELD(SwitcherModel),    FIELD(Proxy),
                                                    FIELD(Proxy2),           FIELD(Proxy3),
                                                    FIELD(BmdTallyExt),      FIELD(GroupId),
                                                    FIELD(LocalId) };
#undef FIELD
    const auto it = offsets.find(name);
    if (it == offsets.end())
        return nullptr;
    // offsetof counts bytes, so the sum is done on a char pointer; on a uint32_t pointer an offset
    // of 8 would move 32 bytes.
    return reinterpret_cast<uint32_t *>(reinterpret_cast<char *>(&cfg) + it.value());
}
