/*
 * Turns the helper's arguments into a CommandLine and judges a HoldRequest, returning a Verdict
 * whose status becomes the exit status. ParseCommandLine hands the words after "hold" to
 * ParseHold. ParseHold checks the lifetime option, the form of the interface name, the address and
 * the MAC, in that order, and stops at the first failure. CheckRequest then weighs the parsed
 * request against what the kernel reported for the host. CheckExisting weighs it against the
 * table's current entry for the address. Caller text that appears in a message, such as an
 * interface name or an argument that failed to parse, goes through Quoted.
 */
#include "neighbour/neighbour_rules.h"

#include <linux/neighbour.h>

#include <algorithm>
#include <charconv>

namespace q58::neighbour {
namespace {

constexpr std::size_t kMaxInterfaceNameLength = 15;  // IFNAMSIZ without its terminator
// The states in which an entry has a link-layer address the kernel trusts (the kernel's own
// NUD_VALID, which it does not export).
constexpr std::uint16_t kStatesWithAddress =
    NUD_PERMANENT | NUD_NOARP | NUD_REACHABLE | NUD_PROBE | NUD_STALE | NUD_DELAY;

Verdict Refuse(Status status, std::string message) {
    return {status, std::move(message)};
}

// Arguments come from whoever runs the program: shown quoted, with anything unprintable as a
// hex escape, so a message cannot carry control sequences to the caller's terminal.
std::string Quoted(std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string quoted = "'";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // Control bytes, DEL and every byte from 0x80 up (so each byte of a UTF-8 character) are
        // escaped. The quote and backslash are escaped too, so every quote and every \x in the
        // result is the function's own.
        if (byte < 0x20 || byte >= 0x7F || c == '\'' || c == '\\') {
            quoted += "\\x";
            // High nibble first, then low, in lower-case hex: byte 0x1B becomes \x1b, and the name
            // eth'0 is shown as 'eth\x270'.
            quoted += kHex[byte >> 4];
            quoted += kHex[byte & 0x0F];
        } else {
            quoted += c;
        }
    }
    return quoted + "'";
}

// The kernel's own rule for a device name.
bool IsInterfaceName(std::string_view name) {
    // Only the form of the name is judged here; whether such an interface exists is learnt from
    // the kernel later, and both cases are refused as NoSuchInterface.
    if (name.empty() || name.size() > kMaxInterfaceNameLength || name == "." || name == "..") {
        return false;
    }
    return std::none_of(name.begin(), name.end(), [](char c) {
        return c == '/' || c == ':' || c == ' ' || c == '\t' || c == '\n' || c == '\r' ||
               c == '\v' || c == '\f' || c == '\0';
    });
}

std::optional<int> ParseLifetime(std::string_view text) {
    int value = 0;
    // from_chars would itself accept a leading minus, so both signs are refused outright. The end
    // check refuses trailing text, so "10s" and "1e3" fail, "010" yields 10 and "31" fails the
    // range.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || text.front() == '-' || text.front() == '+' || error != std::errc() ||
        end != text.data() + text.size() || value < 1 || value > kMaxLifetimeSeconds) {
        return std::nullopt;
    }
    return value;
}

Ipv4Address Masked(const Ipv4Address& address, int prefixLength) {
    Ipv4Address masked{};
    for (std::size_t i = 0; i < address.size(); ++i) {
        const int bits = std::clamp(prefixLength - static_cast<int>(i) * 8, 0, 8);
        // The shift is done in int and the cast keeps only the low byte: bits 4 gives 0xFF0, cut
        // to 0xF0.
        const auto mask = static_cast<std::uint8_t>(bits == 0 ? 0 : 0xFF << (8 - bits));
        masked[i] = address[i] & mask;
    }
    return masked;
}

Ipv4Address Broadcast(const Ipv4Address& address, int prefixLength) {
    Ipv4Address broadcast = Masked(address, prefixLength);
    for (std::size_t i = 0; i < broadcast.size(); ++i) {
        const int bits = std::clamp(prefixLength - static_cast<int>(i) * 8, 0, 8);
        broadcast[i] |= static_cast<std::uint8_t>(0xFF >> bits);
    }
    return broadcast;
}

std::string NetworkText(const InterfaceAddress& network) {
    return FormatIpv4(Masked(network.address, network.prefixLength)) + "/" +
           std::to_string(network.prefixLength);
}

bool IsUnicastHost(const Ipv4Address& address) {
    // "This network" (0/8), loopback (127/8), multicast (224/4) and the reserved block with the
    // limited broadcast address (240/4) name no host on a LAN.
    return address[0] != 0 && address[0] != 127 && address[0] < 224;
}

// The low bit of the first byte marks a group address, so 01-00-5e-00-00-01 is refused and
// 02-00-00-00-00-01 passes.
bool IsUnicastMac(const MacAddress& mac) {
    const bool zero = std::all_of(mac.begin(), mac.end(), [](std::uint8_t b) { return b == 0; });
    return !zero && (mac[0] & 0x01) == 0;
}

// Takes INTERFACE ADDRESS MAC, optionally followed by exactly --lifetime SECONDS; any other count
// or placement is a usage error. The lifetime is judged first, so a bad option is reported before
// a bad address. Without the option, lifetimeSeconds keeps the HoldRequest default of
// kMaxLifetimeSeconds.
std::variant<CommandLine, Verdict> ParseHold(std::span<const std::string_view> arguments) {
    if (arguments.size() != 3 && arguments.size() != 5) {
        return Refuse(Status::Usage, UsageText());
    }
    CommandLine line{Command::Hold, {}};
    if (arguments.size() == 5) {
        if (arguments[3] != "--lifetime") {
            return Refuse(Status::Usage, UsageText());
        }
        const auto lifetime = ParseLifetime(arguments[4]);
        if (!lifetime) {
            return Refuse(Status::Usage, "the lifetime is a whole number of seconds from 1 to " +
                                             std::to_string(kMaxLifetimeSeconds));
        }
        line.hold.lifetimeSeconds = *lifetime;
    }
    if (!IsInterfaceName(arguments[0])) {
        return Refuse(Status::NoSuchInterface, "no interface is named " + Quoted(arguments[0]));
    }
    line.hold.interface = std::string(arguments[0]);
    const auto address = ParseIpv4Text(arguments[1]);
    if (!address) {
        return Refuse(Status::BadAddress, Quoted(arguments[1]) + " is not an IPv4 address");
    }
    line.hold.address = *address;
    const auto mac = ParseMacArgument(arguments[2]);
    if (!mac) {
        return Refuse(Status::BadMac, Quoted(arguments[2]) +
                                          " is not a MAC address (six hex pairs joined by - or :)");
    }
    line.hold.mac = *mac;
    return line;
}

}  // namespace

std::string UsageText() {
    return "usage: q58-neighbour hold INTERFACE ADDRESS MAC [--lifetime SECONDS]\n"
           "       q58-neighbour check | clean | --help | --version";
}

// Only hold takes further words; check, clean, help and version refuse any extra. An empty or
// unknown command gets the usage text as a Usage refusal.
std::variant<CommandLine, Verdict> ParseCommandLine(std::span<const std::string_view> arguments) {
    if (arguments.empty()) {
        return Refuse(Status::Usage, UsageText());
    }
    const std::string_view command = arguments.front();
    const auto rest = arguments.subspan(1);
    if (command == "hold") {
        return ParseHold(rest);
    }
    if (!rest.empty()) {
        return Refuse(Status::Usage, UsageText());
    }
    if (command == "check") {
        return CommandLine{Command::Check, {}};
    }
    if (command == "clean") {
        return CommandLine{Command::Clean, {}};
    }
    if (command == "--help" || command == "-h") {
        return CommandLine{Command::Help, {}};
    }
    if (command == "--version" || command == "-v") {
        return CommandLine{Command::Version, {}};
    }
    return Refuse(Status::Usage, UsageText());
}

// Exactly 17 characters: pairs at offsets 0, 3, 6, 9, 12 and 15. The separator at offset 2 fixes
// the one the other four must match, so aa:bb-cc:dd:ee:ff is refused.
std::optional<MacAddress> ParseMacArgument(std::string_view text) {
    if (text.size() != 17 || (text[2] != '-' && text[2] != ':')) {
        return std::nullopt;
    }
    const char separator = text[2];
    MacAddress mac{};
    for (std::size_t i = 0; i < mac.size(); ++i) {
        const std::size_t at = i * 3;
        if (i > 0 && text[at - 1] != separator) {
            return std::nullopt;
        }
        // A negative digit value refuses the whole argument; each pair becomes one byte, high
        // digit first, so "a0" gives 0xA0.
        const int high = HexDigitValue(text[at]);
        const int low = HexDigitValue(text[at + 1]);
        if (high < 0 || low < 0) {
            return std::nullopt;
        }
        mac[i] = static_cast<std::uint8_t>(high << 4 | low);
    }
    return mac;
}

// Returns the first refusal in a fixed order: the address and MAC on their own, then whether the
// interface exists and is up, then the host's own addresses on any interface, then the interface's
// networks. An address inside none of those networks is refused as off the interface; the empty
// Verdict means Done.
Verdict CheckRequest(const HoldRequest& request, const HostState& host) {
    const std::string address = FormatIpv4(request.address);
    const std::string interface = Quoted(request.interface);
    if (!IsUnicastHost(request.address)) {
        return Refuse(Status::AddressNotUnicast, address + " is not a unicast host address");
    }
    if (!IsUnicastMac(request.mac)) {
        return Refuse(Status::MacNotUnicast,
                      FormatMac(request.mac) + " is not a unicast MAC address");
    }
    if (!host.interface) {
        return Refuse(Status::NoSuchInterface, "no interface is named " + interface);
    }
    if (!host.interface->up) {
        return Refuse(Status::InterfaceDown, "interface " + interface + " is down");
    }
    if (std::find(host.ownAddresses.begin(), host.ownAddresses.end(), request.address) !=
        host.ownAddresses.end()) {
        return Refuse(Status::OwnAddress, address + " is an address of this host");
    }
    bool inside = false;
    // Every network that contains the address is checked, so an address that is the network or
    // broadcast address of any one of them is refused, even if another network holds it as a host.
    for (const InterfaceAddress& network : host.interface->addresses) {
        if (Masked(request.address, network.prefixLength) !=
            Masked(network.address, network.prefixLength)) {
            continue;
        }
        inside = true;
        // A /31 has no network or broadcast address (RFC 3021); a /32 holds only the host.
        if (network.prefixLength > 30) {
            continue;
        }
        if (request.address == Masked(network.address, network.prefixLength)) {
            return Refuse(Status::NetworkOrBroadcast,
                          address + " is the network address of " + NetworkText(network));
        }
        if (request.address == Broadcast(network.address, network.prefixLength)) {
            return Refuse(Status::NetworkOrBroadcast,
                          address + " is the broadcast address of " + NetworkText(network));
        }
    }
    if (!inside) {
        return Refuse(Status::AddressOffInterface,
                      address + " is on none of the IPv4 networks of interface " + interface);
    }
    return {};
}

bool IsPermanent(const NeighbourRow& row) {
    return (row.state & NUD_PERMANENT) != 0;
}

// A row with the tag but without NUD_PERMANENT does not count as tagged, so CheckExisting judges
// it like anyone else's entry.
bool IsTagged(const NeighbourRow& row) {
    return IsPermanent(row) && row.protocol == kProtocolTag;
}

// A tagged entry always gives way. Otherwise a static entry (PERMANENT or NOARP) is refused
// whatever its MAC. An entry in a state with a trusted address is refused only when its MAC
// differs from the request's. Anything else gives way, such as an entry in no such state or a row
// without a MAC.
Verdict CheckExisting(const HoldRequest& request, const NeighbourRow& existing) {
    if (IsTagged(existing)) {
        return {};
    }
    const std::string where = FormatIpv4(request.address) + " on " + Quoted(request.interface);
    // Stays empty when the row carries no MAC, so the message then names none.
    const std::string owner = existing.mac ? " for " + FormatMac(*existing.mac) : "";
    if ((existing.state & (NUD_PERMANENT | NUD_NOARP)) != 0) {
        return Refuse(Status::EntryExists, where + " has a static entry" + owner +
                                               " that q58-neighbour did not make; it stays");
    }
    if ((existing.state & kStatesWithAddress) != 0 && existing.mac &&
        *existing.mac != request.mac) {
        return Refuse(Status::EntryExists,
                      where + " is in use: the host has learnt it" + owner + "; it stays");
    }
    return {};
}

}  // namespace q58::neighbour
