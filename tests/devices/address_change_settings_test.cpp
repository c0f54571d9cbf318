/*
 * Checks the two builders of NetworkSettings for moving a receiver. SettingsAtNewAddress starts
 * from a status datagram written by WriteStatusDatagram and parsed back, so the status layout is
 * exercised too; ManualEntrySettings has no status to start from. Both derive the gateway from the
 * new address and the mask, and the cases pin that rule for /24 and /16 networks.
 */
#include "devices/address_change.h"

#include <gtest/gtest.h>

#include "formats/status_layout.h"

namespace q58 {
namespace {

constexpr std::uint16_t kStatusPort = 8565;

// What a receiver reports before it moves: the settings builder keeps all of it but the
// address and the gateway.
StatusPacket CurrentStatus(const Ipv4Address& mask, std::uint8_t netFlags) {
    StatusFields fields;
    fields.statusDestIp = {192, 168, 7, 9};
    fields.subnetMask = mask;
    fields.defaultGateway = {192, 168, 7, 254};
    fields.destUdpPort = 5004;
    fields.netFlags = netFlags;
    fields.netCode = kNetworkCommandCode;
    return StatusPacket::FromDatagram(WriteStatusDatagram(fields));
}

NetworkSettings Expected(const Ipv4Address& statusDest, const Ipv4Address& mask,
                         const Ipv4Address& gateway, std::uint16_t destPort,
                         const Ipv4Address& address, std::uint8_t options) {
    // Field order: status destination, mask, gateway, destination port, address, status port,
    // command code, options.
    return {statusDest,          mask,   gateway, destPort, address, kStatusPort,
            kNetworkCommandCode, options};
}

TEST(AddressChangeSettings, GatewayAndOptionRulesOfBothBuilders) {
    const Ipv4Address slash24 = {255, 255, 255, 0};
    const Ipv4Address slash16 = {255, 255, 0, 0};
    const Ipv4Address everyone = {255, 255, 255, 255};
    const Ipv4Address reported = {192, 168, 7, 9};
    const auto moved = [](const Ipv4Address& mask, std::uint8_t netFlags,
                          const Ipv4Address& address) {
        return SettingsAtNewAddress(CurrentStatus(mask, netFlags), address, kStatusPort);
    };
    const auto manual = [](const Ipv4Address& address) {
        return ManualEntrySettings(address, kStatusPort);
    };
    struct Case {
        const char* what;
        NetworkSettings built;
        NetworkSettings expected;
    };
    const Case cases[] = {
        {"moved, /24, IGMP kept", moved(slash24, 0x05, {192, 168, 7, 50}),
         Expected(reported, slash24, {192, 168, 7, 1}, 5004, {192, 168, 7, 50}, 0x04)},
        {"moved to .1, /24, no IGMP", moved(slash24, 0x01, {192, 168, 7, 1}),
         Expected(reported, slash24, {192, 168, 7, 255}, 5004, {192, 168, 7, 1}, 0x00)},
        {"moved, /16, IGMP kept", moved(slash16, 0x05, {172, 16, 5, 50}),
         Expected(reported, slash16, {172, 16, 0, 1}, 5004, {172, 16, 5, 50}, 0x04)},
        {"moved to .1, /16, no IGMP", moved(slash16, 0x01, {172, 16, 5, 1}),
         Expected(reported, slash16, {172, 16, 0, 255}, 5004, {172, 16, 5, 1}, 0x00)},
        {"entered by hand", manual({10, 1, 2, 30}),
         Expected(everyone, slash24, {10, 1, 2, 1}, kDefaultDestUdpPort, {10, 1, 2, 30}, 0x00)},
        {"entered by hand at .1", manual({10, 1, 2, 1}),
         Expected(everyone, slash24, {10, 1, 2, 255}, kDefaultDestUdpPort, {10, 1, 2, 1}, 0x00)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.built, c.expected) << c.what;
    }
}

}  // namespace
}  // namespace q58
