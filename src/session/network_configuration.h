#pragma once

// Changing the selected receiver's IP settings and status destination: the fields a dialog opens
// with, and the send procedure that follows the receiver to its new address and status port and
// confirms the change from its next status datagram. The procedure shows its own boxes; the
// dialog only holds the fields.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "config/command_channel.h"
#include "formats/address_text.h"
#include "formats/command_messages.h"
#include "session/configuration_messages.h"

namespace q58 {

class ConsoleOperations;
class ConsoleState;
class ProgressReporter;

inline constexpr const char* kNetworkApplyFailedText =
    "Unable to apply new network settings to Q58";
inline constexpr const char* kStatusPortClashText =
    "Status Destination port must not be the same as the Destination UDP Port";
inline constexpr const char* kGatewaySubnetText =
    "Receiver and Default Gateway must be on same subnet";
inline constexpr int kMinDestUdpPort = 1;
// The field is 16 bits wide on the wire, so 65535 is the last port it can carry.
inline constexpr int kMaxDestUdpPort = 65535;
inline constexpr Ipv4Address kDefaultGateway = {10, 10, 10, 1};
inline constexpr Ipv4Address kDefaultSubnetMask = {255, 255, 255, 0};

// "Please enter an integer between %1 and %2."
std::string IntegerRangeText(int low, int high);
// The warning for an address the selected receiver may not take, with its MAC and current
// address.
std::string AddressUnavailableText(const MacAddress& mac, const Ipv4Address& current);

struct NetworkFields {
    // Blank when nothing better than the defaults is known.
    std::optional<Ipv4Address> receiverIp;
    Ipv4Address subnetMask{};
    Ipv4Address defaultGateway{};
    Ipv4Address statusDestIp{};
    // Hidden and carried over from the receiver; an int so that the range check sees what the
    // field holds.
    int destUdpPort = kDefaultDestUdpPort;
    // Into the console's status ports; none when it has no usable port.
    std::optional<std::size_t> statusPortIndex;
    bool igmpFilter = true;

    friend bool operator==(const NetworkFields&, const NetworkFields&) = default;
};

// A fresh status first, then the applied settings' network block, then the defaults.
NetworkFields NetworkFieldsOnOpening(const ConsoleState& state);

// The command the fields make; the option byte keeps bit 0 set in both IGMP states.
NetworkSettings NetworkSettingsFromFields(const NetworkFields& fields, std::uint16_t statusPort);

class NetworkConfiguration {
public:
    // The channel targets the selected receiver's address as the procedure starts.
    explicit NetworkConfiguration(ConsoleOperations& console);

    // Validates, sends with up to four attempts, follows the receiver to its new address and
    // status port, confirms from its next status and keeps the sent block in the applied
    // settings. Every way out but "no usable status port" shows exactly one box. True only when
    // the receiver reported what was sent.
    bool Send(const NetworkFields& fields, ProgressReporter& progress);

    const CommandChannel& channel() const { return channel_; }

private:
    // After the progress has opened: send, follow, confirm, compare.
    bool Apply(const NetworkSettings& settings, ProgressReporter& progress);

    ConsoleOperations& console_;
    CommandChannel channel_;
};

}  // namespace q58
