#pragma once

// The ways a simulated receiver can misbehave, so that tests reach the console's error paths.
// A reply is an echo or the table image that answers a PID table request.

#include <cstddef>
#include <cstdint>
#include <optional>

#include "formats/status_packet.h"

namespace q58::sim {

struct ReceiverFaults {
    // The next N commands are lost on the way: no reply, nothing applied (unless applySwallowed,
    // which models a lost echo instead).
    std::uint32_t swallowReplies = 0;
    bool applySwallowed = false;
    // The next N replies have byte `corruptOffset` (the last one when beyond) inverted.
    std::uint32_t corruptReplies = 0;
    std::size_t corruptOffset = 0;
    // The next N replies lose their last byte, or gain a zero byte.
    std::uint32_t shortReplies = 0;
    std::uint32_t longReplies = 0;
    // Every reply waits this long; the command applies after its reply.
    std::uint32_t replyDelayMs = 0;
    // Replies come from another port of the same address.
    bool replyFromOtherPort = false;

    // Echoed, but not applied: the status keeps reporting the old values.
    bool ignoreNetworkSettings = false;
    bool ignoreRfSettings = false;
    bool ignorePidUpload = false;
    // Applied, but reported wrongly.
    std::optional<std::uint8_t> reportedNetCode{};
    std::optional<Ipv4Address> reportedGateway{};
    bool flipIgmpReport = false;
    int symbolRateOffset = 0;  // ksym/s
    int frequencyOffset = 0;   // 100 kHz units
    // An uploaded table is stored with the MPE flag of its first used entry cleared.
    bool stripMpeFlag = false;

    // Status datagrams are cut or padded with zeros to this length.
    std::size_t statusLength = kStatusPacketSize;
};

}  // namespace q58::sim
