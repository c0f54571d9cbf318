#pragma once

// The receiver's side of the command datagrams: what a receiver reads out of each one. The
// console only ever builds them; both sides walk the layouts of formats/command_messages.h.

#include <cstdint>
#include <optional>
#include <span>

#include "formats/command_messages.h"

namespace q58::sim {

// Exactly 22 bytes.
std::optional<NetworkSettings> DecodeNetworkSettings(std::span<const std::uint8_t> datagram);
// Exactly 6 bytes.
std::optional<RfSettings> DecodeRfSettings(std::span<const std::uint8_t> datagram);
// Exactly 0x00 0x01.
bool IsPidTableRequest(std::span<const std::uint8_t> datagram);
// Exactly 130 bytes. The receiver keeps the table as given: words to host order, header and
// every other bit untouched (no empty-entry normalisation, that is the console's download rule).
std::optional<PidTable> DecodePidTableUpload(std::span<const std::uint8_t> datagram);
// Exactly 0x34 0x13 0x81 0x48.
bool IsResetCommand(std::span<const std::uint8_t> datagram);

}  // namespace q58::sim
