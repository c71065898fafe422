// The TCG EFI Protocol and its event log. An entry of the log may stand at any alignment, so those
// records are packed; each gives only the fixed part that its variable part follows.
#pragma once

#include "efi/uefi/types.h"

constexpr EFI_GUID EFI_TCG2_PROTOCOL_GUID =
    make_guid(0x607f766c, 0x7455, 0x42be, 0x930b, 0xe4d76db2720f);

constexpr EFI_GUID EFI_TCG2_FINAL_EVENTS_TABLE_GUID =
    make_guid(0x1e2ed096, 0x30e2, 0x4254, 0xbd89, 0x863bbef82325);

enum EFI_TCG2_EVENT_LOG_FORMAT : uint32_t {
    EFI_TCG2_EVENT_LOG_FORMAT_TCG_1_2 = 1,
    EFI_TCG2_EVENT_LOG_FORMAT_TCG_2 = 2,
};

struct EFI_TCG2_PROTOCOL {
    void* GetCapability;
    auto(*GetEventLog)(EFI_TCG2_PROTOCOL*, EFI_TCG2_EVENT_LOG_FORMAT,
                       EFI_PHYSICAL_ADDRESS* EventLogLocation,
                       EFI_PHYSICAL_ADDRESS* EventLogLastEntry, BOOLEAN* EventLogTruncated)
        -> EFI_STATUS;
};
ASSERT_OFFSET_32(EFI_TCG2_PROTOCOL, GetEventLog, 4);

constexpr uint32_t EV_NO_ACTION = 3;

// Every entry of a TCG 1.2 log, and the first of a TCG 2 log. The Event follows.
struct [[gnu::packed]] TCG_PCR_EVENT {
    uint32_t PCRIndex;
    uint32_t EventType;
    uint8_t Digest[20];
    uint32_t EventSize;
};
static_assert(sizeof(TCG_PCR_EVENT) == 32);

// The event of a TCG 2 log's first entry. A TCG_EfiSpecIdEventAlgorithmSize for each algorithm
// follows.
struct [[gnu::packed]] TCG_EfiSpecIDEventStruct {
    char signature[16];
    uint32_t platformClass;
    uint8_t specVersionMinor, specVersionMajor, specErrata, uintnSize;
    uint32_t numberOfAlgorithms;
};
static_assert(sizeof(TCG_EfiSpecIDEventStruct) == 28);

struct [[gnu::packed]] TCG_EfiSpecIdEventAlgorithmSize {
    uint16_t algorithmId;
    uint16_t digestSize;
};

// Every later entry. The rest of its TPML_DIGEST_VALUES follows: `count` TPMT_HA, each a 16-bit
// hashAlg and its digest. Then come the 32-bit EventSize and the Event.
struct [[gnu::packed]] TCG_PCR_EVENT2 {
    uint32_t PCRIndex;
    uint32_t EventType;
    uint32_t count;
};
static_assert(sizeof(TCG_PCR_EVENT2) == 12);

// The entries follow, as TCG_PCR_EVENT2.
struct [[gnu::packed]] EFI_TCG2_FINAL_EVENTS_TABLE {
    uint64_t Version;
    uint64_t NumberOfEvents;
};
static_assert(sizeof(EFI_TCG2_FINAL_EVENTS_TABLE) == 16);
