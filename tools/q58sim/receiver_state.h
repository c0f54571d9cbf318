#pragma once

// Everything a simulated receiver reports, and the status datagram that carries it.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "formats/address_text.h"
#include "formats/command_messages.h"
#include "formats/status_packet.h"

namespace q58::sim {

struct ReceiverState {
    MacAddress mac{0x02, 0x51, 0x58, 0x00, 0x00, 0x01};
    // receiverIp is the own address; code is reported as netCode and options as netFlags.
    NetworkSettings network{
        .statusDestIp = {127, 0, 0, 1},
        .subnetMask = {255, 255, 255, 0},
        .defaultGateway = {0, 0, 0, 0},
        .destUdpPort = kDefaultDestUdpPort,
        .receiverIp = {127, 0, 0, 51},
        .statusDestPort = 6516,
        .code = kNetworkCommandCode,
        .options = 0x01,
    };
    RfSettings rf{.symbolRate = 27500, .frequency = 12345, .flags = kLnbPowerOn};
    std::uint8_t codeRate = 2;
    PidTable pidTable = DefaultPidTable();
    MacAddress dvbMac{0x02, 0x51, 0x58, 0x80, 0x00, 0x01};
    std::uint16_t dspFirmware = 0x0103;
    std::uint16_t ucFirmware = 0x0207;
    std::uint8_t rfReport = kRfReportValid;
    std::uint8_t signalLevel = 0x48;
    std::uint8_t lockFlags = kLockSignal | kLockLocked;
    std::uint32_t berMantissa = 25;  // 24 bits on the wire
    std::uint8_t berExponent = 6;
    std::uint8_t uncorrectable = 0;
    // Increments per datagram, in the order of PacketCounter.
    std::array<std::uint16_t, kPacketCounterCount> counters{120, 0, 4, 0, 0, 150, 0, 0};
    std::array<std::uint8_t, 8> reservedBytes{};
    // Bytes 0..31, which the console carries but never reads.
    std::array<std::uint8_t, 32> leadingBytes = LeadingBytes();

    static PidTable DefaultPidTable();
    static std::array<std::uint8_t, 32> LeadingBytes();

    Ipv4Address& address() { return network.receiverIp; }
    const Ipv4Address& address() const { return network.receiverIp; }

    friend bool operator==(const ReceiverState&, const ReceiverState&) = default;
};

StatusDatagram BuildStatusDatagram(const ReceiverState& state);

}  // namespace q58::sim
