#pragma once

// Changing the selected receiver's IP settings and status destination: the fields a dialog opens
// with, the change itself as a headless procedure that returns its outcome, and the console's
// run of it that shows the outcome's box.
//
// A headless front end calls ChangeNetworkSettings with a ReceiverLink (config/receiver_link.h)
// whose status record listens on the receiver's status port, and a NetworkTarget; the outcome's
// text comes from DescribeOutcome (config/outcome_messages.h).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "config/outcome.h"
#include "config/outcome_messages.h"
#include "config/receiver_link.h"
#include "formats/address_text.h"
#include "formats/command_messages.h"

namespace q58 {

class ConsoleOperations;
class ConsoleState;
class ProgressReporter;

inline constexpr int kMinDestUdpPort = 1;
// The field is 16 bits wide on the wire, so 65535 is the last port it can carry.
inline constexpr int kMaxDestUdpPort = 65535;
inline constexpr Ipv4Address kDefaultGateway = {10, 10, 10, 1};
inline constexpr Ipv4Address kDefaultSubnetMask = {255, 255, 255, 0};

struct NetworkFields {
    // Blank when nothing better than the defaults is known.
    std::optional<Ipv4Address> receiverIp;
    Ipv4Address subnetMask{};
    Ipv4Address defaultGateway{};
    Ipv4Address statusDestIp{};
    // Hidden and carried over from the receiver; an int so that the range check sees what the
    // field holds.
    int destUdpPort = kDefaultDestUdpPort;
    // Into the target's status ports; none when there is no usable port.
    std::optional<std::size_t> statusPortIndex;
    bool igmpFilter = true;

    friend bool operator==(const NetworkFields&, const NetworkFields&) = default;
};

// A fresh status first, then the applied settings' network block, then the defaults.
NetworkFields NetworkFieldsOnOpening(const ConsoleState& state);

// The command the fields make; the option byte keeps bit 0 set in both IGMP states.
NetworkSettings NetworkSettingsFromFields(const NetworkFields& fields, std::uint16_t statusPort);

// The receiver a network change moves, as the checks before sending see it.
struct NetworkTarget {
    MacAddress mac{};
    // Where it is now: named in the address warning, and its neighbour entry goes on success.
    Ipv4Address address{};
    // The status ports it may be told to report to; NetworkFields::statusPortIndex points here.
    std::vector<std::uint16_t> statusPorts;
    // The address rule: whether the receiver may take this address.
    std::function<bool(const Ipv4Address&)> mayTake;
};

// Checks the fields in order (destination port range, address rule, status port, port clash,
// gateway subnet), sends with up to four attempts at 20, 40, 60, 80, has link.follow take the
// receiver's new address and status port once it echoed (link.host follows too), confirms from
// its next status and compares. Applied: the old address's neighbour entry is gone and the sent
// block is in link.applied.
Outcome ChangeNetworkSettings(ReceiverLink& link, const NetworkTarget& target,
                              const NetworkFields& fields, ProgressReporter& progress);

// The console's "Network" procedure: the change on the selected receiver, with its box.
class NetworkConfiguration {
public:
    // Targets the selected receiver's address as the procedure starts.
    explicit NetworkConfiguration(ConsoleOperations& console);

    // True only when the receiver reported what was sent. Every way out but "no usable status
    // port" shows exactly one box.
    bool Send(const NetworkFields& fields, ProgressReporter& progress);

    // Where the next send goes: the receiver's address, followed after each echo.
    const std::string& host() const { return link_.host; }

private:
    ConsoleOperations& console_;
    ReceiverLink link_;
};

}  // namespace q58
