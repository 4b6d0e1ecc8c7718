#pragma once

// Records and enumerations shared by the library and the program.

#include "VelHalApiGlobal.h"

#include <cstddef>
#include <cstdint>

// A device serial is 24 hexadecimal digits kept NUL-terminated in a buffer of this size (at most 27 characters).
constexpr int SERIAL_BUFFER_SIZE = 28;
// Every caller derives identifiers from 24 serial characters and masks them to 24 bits.
constexpr int DEV_ID_BITS = 24;

// One voice frame as devices send it and recordings and the player store it: 20 ms of 16 kHz mono
// 16-bit PCM.
constexpr int VoiceSampleRate = 16000;
constexpr int VoiceFrameMs = 20;
constexpr int VoiceFrameBytes = VoiceSampleRate / 1000 * VoiceFrameMs * 2;
static_assert(VoiceFrameBytes == 640, "a voice frame is 640 bytes");

// Stations the registry keeps at most; also the number of recording index connection names ("Record0" to
// "Record999"), one per station.
constexpr int MaxStations = 1000;

// The int results of the library's operations.
constexpr int ResultOk = 0;
constexpr int ResultFailed = -1;
// A payload longer than the frame can carry.
constexpr int ResultTooLong = -2;

// The enumerations have a fixed int type: values read from devices, files and the database may lie outside
// the named ones and must still be representable.
enum DEV_TYPE : int {
    DEV_TYPE_BS = 0,
    DEV_TYPE_RP = 1,
    DEV_TYPE_MATRIX = 2,
    DEV_TYPE_PANEL = 3,
    DEV_TYPE_CT = 4,
    DEV_TYPE_DT = 5,
    DEV_TYPE_IF = 6,
};

enum TERMINAL_CALL_STATUS : int {
    TERMINAL_CALL_UNREGISTERED = 0,
    TERMINAL_CALL_NONE = 1,
    TERMINAL_CALL_SEND = 2,
    TERMINAL_CALL_RECV = 3,
    TERMINAL_CALL_SEND_RECV = 4,
};

enum LOG_LEVEL : int {
    LOG_LEVEL_DEBUG = 1,
    LOG_LEVEL_INFO = 2,
};

enum PANO_DEV_DB_USE_STATUS_TYPE : int {
    PANO_DEV_USE_NORMAL = 1,
    PANO_DEV_USE_MAINTENANCE = 2,
};

// One device's configuration, whatever its type. Plain 32-bit fields named after the keys of the
// configuration text, then a reserved tail; always copied whole. IPv4 fields are in network byte order.
typedef struct _BS_CONFIG
{
    int32_t Version;
    uint32_t DevID;
    uint32_t DevIDSum;
    int32_t DevType;
    int32_t ScenarioType;
    int32_t SilenceThreshold;
    int32_t SilenceSuppress;
    int32_t TallyType;
    int32_t TallyGpioType;
    int32_t DhcpEnable;
    int32_t Reserved1;
    int32_t Channel;
    int32_t Reserved2;
    int32_t CallMagic;
    int32_t ZoneMagic;
    int32_t WirelessRepeat;
    int32_t RunningMode;
    int32_t JBDepth;
    int32_t GroupModeInitial;
    int32_t NwTallyEnable;
    int32_t NetworkSync;
    uint32_t IPAddress;
    uint32_t Netmask;
    uint32_t Gateway;
    uint32_t ManagerIp;
    uint32_t AtemIp;
    int32_t AtemPort;
    int32_t SwitcherBand;
    int32_t SwitcherModel;
    uint32_t Proxy;
    uint32_t Proxy2;
    uint32_t Proxy3;
    int32_t BmdTallyExt;
    int32_t GroupId;
    int32_t LocalId;
    uint8_t Reserved[580];
} BS_CONFIG, *PBS_CONFIG;

static_assert(sizeof(BS_CONFIG) == 35 * 4 + 580, "BS_CONFIG is 35 32-bit fields and a 580-byte tail");
static_assert(offsetof(BS_CONFIG, DevType) == 12, "DevType is the fourth field");
static_assert(offsetof(BS_CONFIG, IPAddress) == 84, "IPAddress is field 22");
static_assert(offsetof(BS_CONFIG, LocalId) == 136, "LocalId is the last field");
static_assert(offsetof(BS_CONFIG, Reserved) == 140, "the reserved tail follows the 35 fields");

// Value of the two characters p[0], p[1] as one byte (first is the high digit); -1 if either is not a hex digit.
VELHALAPI_EXPORT int hexByte(const char *p);
// 24-bit identifiers derived from the first 24 serial characters. A capacity below 24 yields 0;
// a bit count of 0 or above 31 means no mask. Callers pass a zero-filled buffer of `capacity` bytes.
VELHALAPI_EXPORT unsigned int calcDevID(const char *serial, int capacity, int bits);
VELHALAPI_EXPORT unsigned int calcDevIDSum(const char *serial, int capacity, int bits);
