/*
 * Applies the subnet rule to the host's own address table: NetworkOf masks an address byte by
 * byte, and SameNetwork compares two masked results. HostAddressListFromTable builds the
 * HostAddressList that IsOnHostNetwork, IsAddressInUse, PresetNetworkAddress and NetworkInfoLines
 * read. The loops clamp count to five through PairCount, so a count above five cannot index past
 * the arrays.
 */
#include "formats/host_addresses.h"

#include <algorithm>

namespace q58 {
namespace {

std::size_t PairCount(const HostAddressList& hosts) {
    return std::min<std::size_t>(hosts.count, kMaxHostAddresses);
}

}  // namespace

Ipv4Address NetworkOf(const Ipv4Address& address, const Ipv4Address& mask) {
    Ipv4Address network{};
    for (std::size_t i = 0; i < network.size(); ++i) {
        network[i] = static_cast<std::uint8_t>(address[i] & mask[i]);
    }
    return network;
}

bool SameNetwork(const Ipv4Address& a, const Ipv4Address& b, const Ipv4Address& mask) {
    return NetworkOf(a, mask) == NetworkOf(b, mask);
}

HostAddressList HostAddressListFromTable(std::span<const AddressTableRow> rows) {
    HostAddressList hosts;
    for (const AddressTableRow& row : rows) {
        // Full at five pairs; any later rows are dropped even when usable.
        if (hosts.count == kMaxHostAddresses) {
            break;
        }
        if (row.address == Ipv4Address{} || row.address[0] == 127) {
            continue;
        }
        hosts.addresses[hosts.count] = row.address;
        hosts.masks[hosts.count] = row.mask;
        ++hosts.count;
    }
    return hosts;
}

std::optional<std::uint32_t> FindInterfaceIndexInTable(std::span<const AddressTableRow> rows,
                                                       const Ipv4Address& address) {
    for (const AddressTableRow& row : rows) {
        // A zero mask would make every address match, so such rows are skipped; loopback rows
        // stay, so a 127.x address finds the loopback interface.
        if (row.mask != Ipv4Address{} && SameNetwork(row.address, address, row.mask)) {
            return row.interfaceIndex;
        }
    }
    return std::nullopt;
}

bool IsOnHostNetwork(const Ipv4Address& address, const HostAddressList& hosts) {
    for (std::size_t i = 0; i < PairCount(hosts); ++i) {
        if (SameNetwork(hosts.addresses[i], address, hosts.masks[i])) {
            return true;
        }
    }
    return false;
}

bool IsAddressInUse(const Ipv4Address& address, const DeviceList& devices,
                    const HostAddressList& hosts, std::optional<std::size_t> ownEntry) {
    const auto listed = devices.valid();
    for (std::size_t i = 0; i < listed.size(); ++i) {
        // A size_t compared with an empty optional is always unequal, so with no ownEntry every
        // listed entry counts.
        if (i != ownEntry && listed[i].ipAddress == address) {
            return true;
        }
    }
    const auto own = std::span(hosts.addresses).first(PairCount(hosts));
    return std::find(own.begin(), own.end(), address) != own.end();
}

Ipv4Address PresetNetworkAddress(const HostAddressList& hosts) {
    if (hosts.count == 0) {
        return {};
    }
    return NetworkOf(hosts.addresses[0], hosts.masks[0]);
}

std::vector<std::string> NetworkInfoLines(const HostAddressList& hosts) {
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < PairCount(hosts); ++i) {
        // Adaptors are numbered from 0 in list order.
        lines.push_back("Adaptor #" + std::to_string(i));
        lines.push_back(" IP Address: " + FormatIpv4(hosts.addresses[i]));
        lines.push_back(" Subnet Mask: " + FormatIpv4(hosts.masks[i]));
        lines.emplace_back(" ");
    }
    return lines;
}

}  // namespace q58
