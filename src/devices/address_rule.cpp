/*
 * Applies the address rule, testing in-use first and off-network second, and turns the result into
 * a warning box. ConfirmAddressUsable joins the two for callers that only need a yes or no.
 */
#include "devices/address_rule.h"

#include "formats/device_messages.h"
#include "platform/prompts.h"

namespace q58 {

AddressProblem FindAddressProblem(const Ipv4Address& address, const DeviceList& devices,
                                  const HostAddressList& hosts,
                                  std::optional<std::size_t> ownEntry) {
    if (IsAddressInUse(address, devices, hosts, ownEntry)) {
        return AddressProblem::kInUse;
    }
    if (!IsOnHostNetwork(address, hosts)) {
        return AddressProblem::kOffNetwork;
    }
    return AddressProblem::kNone;
}

void ShowAddressWarning(AddressProblem problem, const MacAddress& mac, const Ipv4Address& address,
                        QObject* owner) {
    if (problem == AddressProblem::kNone) {
        return;
    }
    // kInUse and kOffNetwork each have their own text naming the MAC and the refused address.
    const std::string text = problem == AddressProblem::kInUse
                                 ? AddressInUseText(mac, address)
                                 : AddressOffNetworkText(mac, address);
    PromptsOver(owner).ShowWarning(text);
}

bool ConfirmAddressUsable(const Ipv4Address& address, const MacAddress& mac,
                          const DeviceList& devices, const HostAddressList& hosts, QObject* owner) {
    // No ownEntry is passed here, so an address that any listed receiver already holds counts as
    // in use.
    const AddressProblem problem = FindAddressProblem(address, devices, hosts);
    ShowAddressWarning(problem, mac, address, owner);
    return problem == AddressProblem::kNone;
}

}  // namespace q58
