#pragma once

// The rule every place that gives a receiver an address applies, and the warning it shows.

#include <cstddef>
#include <optional>

#include "formats/address_text.h"
#include "formats/device_list.h"
#include "formats/host_addresses.h"

class QObject;

namespace q58 {

enum class AddressProblem { kNone, kInUse, kOffNetwork };

// The in-use test comes first (a listed receiver other than `ownEntry`, or the host itself),
// then the host's networks; without host addresses no network holds the address.
AddressProblem FindAddressProblem(const Ipv4Address& address, const DeviceList& devices,
                                  const HostAddressList& hosts,
                                  std::optional<std::size_t> ownEntry = std::nullopt);

// The "Warning" box that names the receiver and the refused address, over its owner window when
// one is given; none for kNone.
void ShowAddressWarning(AddressProblem problem, const MacAddress& mac, const Ipv4Address& address,
                        QObject* owner = nullptr);

// The rule with its warning: true when the address may be given to the receiver.
bool ConfirmAddressUsable(const Ipv4Address& address, const MacAddress& mac,
                          const DeviceList& devices, const HostAddressList& hosts,
                          QObject* owner = nullptr);

}  // namespace q58
