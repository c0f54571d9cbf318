#pragma once

// What q58ctl prints: each result as text for people and as a JSON object for scripts. The JSON
// field names are an interface (q58ctl(1) lists them): numbers as numbers, addresses and MACs in
// the console's text forms.

#include <QJsonObject>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "config/dvb_mac_configuration.h"
#include "formats/command_messages.h"
#include "formats/device_list.h"
#include "formats/status_packet.h"

namespace q58::ctl {

// index, mac, ip, statusPort, deviceType, selected
QJsonObject ReceiverJson(const DeviceEntry& entry, std::size_t index, bool selected);
// "02-51-58-00-00-01 (127.0.0.61), status port 6516 (0x1974)"
std::string ReceiverText(const DeviceEntry& entry);

// selectedIndex, devices
QJsonObject DeviceListJson(const DeviceListFile& list);
// One line per receiver, the selected one marked with "*".
std::string DeviceListText(const DeviceListFile& list);

// One stored status of a receiver, with the wall-clock time it arrived (ISO 8601, local, with
// milliseconds and offset) and the uncorrectable errors counted since q58ctl began listening.
struct StatusReport {
    DeviceEntry entry;
    std::size_t index = 0;
    bool selected = false;
    StatusPacket packet;
    std::string receivedAt;
    std::uint32_t uncorrectableTotal = 0;
};

QJsonObject StatusJson(const StatusReport& report);
// The status panel's fields, one "Label  value" line each.
std::string StatusText(const StatusReport& report);
// One line for --watch.
std::string StatusLine(const StatusReport& report);
// The local time now, as StatusReport::receivedAt holds it.
std::string NowIsoText();

// pids: [{pid, mpe, word}], in table order
QJsonObject PidTableJson(const PidTable& table);
// The Content list's rows, "%d (0x%04X)", with "MPE" where the flag is set.
std::string PidTableText(const PidTable& table);

// mode, currentMac, staticMac, hubIp, factoryMac, receiverIp
QJsonObject DvbMacJson(const DvbMacForm& form, const MacAddress& factoryMac,
                       const Ipv4Address& receiverIp);
std::string DvbMacText(const DvbMacForm& form, const MacAddress& factoryMac,
                       const Ipv4Address& receiverIp);

// What a change sends. Network: receiverIp, subnetMask, defaultGateway, statusDestIp,
// statusPort, destUdpPort, igmpFilter. RF: symbolRateMsps, frequencyMhz (as encoded for the
// wire), lnbPower, polarity, band.
QJsonObject NetworkSettingsJson(const NetworkSettings& settings);
QJsonObject RfSettingsJson(const RfSettings& settings);

// Compact (one line) or indented, with a final newline.
std::string JsonText(const QJsonObject& object, bool compact);

}  // namespace q58::ctl
