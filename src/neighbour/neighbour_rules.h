#pragma once

// What q58-neighbour accepts: its command line, and the checks a request passes before the
// neighbour table is touched. No kernel calls here, so every refusal can be tried without
// privileges.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "formats/address_text.h"

namespace q58::neighbour {

// The program's exit status: each refusal has its own, so a caller can tell them apart without
// reading the message.
enum class Status : int {
    Done = 0,
    Failed = 1,  // the kernel could not be asked, or answered with an error not named below
    Usage = 2,
    NoSuchInterface = 3,
    InterfaceDown = 4,
    BadAddress = 5,
    AddressNotUnicast = 6,
    AddressOffInterface = 7,
    NetworkOrBroadcast = 8,
    OwnAddress = 9,
    BadMac = 10,
    MacNotUnicast = 11,
    EntryExists = 12,   // the table holds an entry for the address that may not give way
    EntryBusy = 13,     // another holder has claimed the address on that interface
    NoCapability = 14,  // no cap_net_admin: the file capability is missing
    InputClosed = 15,   // standard input, whose end releases the entry, is not open
    EntryChanged = 16,  // while held, someone else changed the entry; it was left as it is
};

// The neighbour entry's protocol field (NDA_PROTOCOL) carries this value on every entry the
// helper or the console adds, so a leftover can be told from anyone else's. The kernel does not
// interpret values above 4; this one is not among those iproute2 names.
inline constexpr std::uint8_t kProtocolTag = 0x58;
inline constexpr int kMaxLifetimeSeconds = 30;

// A refusal or a failure: the exit status and one line saying why (without the program name).
struct Verdict {
    Status status = Status::Done;
    std::string message;

    bool ok() const { return status == Status::Done; }
    friend bool operator==(const Verdict&, const Verdict&) = default;
};

struct HoldRequest {
    std::string interface;
    Ipv4Address address{};
    MacAddress mac{};
    int lifetimeSeconds = kMaxLifetimeSeconds;

    friend bool operator==(const HoldRequest&, const HoldRequest&) = default;
};

enum class Command { Hold, Check, Clean, Help, Version };

struct CommandLine {
    Command command = Command::Help;
    HoldRequest hold;  // for Hold only
};

// The arguments after the program name.
std::variant<CommandLine, Verdict> ParseCommandLine(std::span<const std::string_view> arguments);
std::string UsageText();

// "aa-bb-cc-dd-ee-ff" or "aa:bb:cc:dd:ee:ff", either case.
std::optional<MacAddress> ParseMacArgument(std::string_view text);

// One of the interface's IPv4 addresses with its prefix length.
struct InterfaceAddress {
    Ipv4Address address{};
    int prefixLength = 32;
};

struct InterfaceState {
    std::uint32_t index = 0;
    bool up = false;
    std::vector<InterfaceAddress> addresses;
};

// What the kernel shows of the host for one request.
struct HostState {
    std::optional<InterfaceState> interface;  // none: no interface has that name
    std::vector<Ipv4Address> ownAddresses;    // every local IPv4 address, on any interface
};

// Everything about the request that can be refused before the neighbour table is read.
Verdict CheckRequest(const HoldRequest& request, const HostState& host);

// An entry of the neighbour table.
struct NeighbourRow {
    std::uint32_t interfaceIndex = 0;
    Ipv4Address address{};
    std::optional<MacAddress> mac;
    std::uint16_t state = 0;  // NUD_* bits
    std::uint8_t protocol = 0;
};

bool IsPermanent(const NeighbourRow& row);
// Carries the tag and is permanent: made by the helper or the console.
bool IsTagged(const NeighbourRow& row);

// Whether the entry the table already holds for the request's address may give way to ours. The
// caller holds the claim on the address, so a tagged entry is nobody's any more. A learnt entry
// for the same MAC, or one still resolving, gives way; a static entry of anyone else, or a learnt
// one for another MAC, never does.
Verdict CheckExisting(const HoldRequest& request, const NeighbourRow& existing);

}  // namespace q58::neighbour
