/*
 * Renders q58ctl's results in two forms. Text is built with snprintf into fixed-width columns, and
 * QJsonObjects are serialised by JsonText. The receiver, device list, status, DVB MAC and PID
 * table renderings each have a JSON form and a text form, and both forms read the same packet or
 * form accessors. The helpers in the anonymous namespace convert addresses, flags and signal
 * strength for both forms. The status renderings list only the non-empty PID slots and only the
 * counters named in kCounters.
 */
#include "ctl/ctl_output.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QString>
#include <cstdio>

#include "formats/pid_table_editor.h"
#include "status/signal_history.h"

namespace q58::ctl {
namespace {

QString Text(const std::string& text) {
    return QString::fromStdString(text);
}

QString Ipv4(const Ipv4Address& address) {
    return Text(FormatIpv4(address));
}

QString Mac(const MacAddress& mac) {
    return Text(FormatMac(mac));
}

const char* YesNo(bool value) {
    return value ? "yes" : "no";
}

// Label in a column wide enough for the longest of the panel's labels.
void AppendField(std::string& out, const char* label, const std::string& value) {
    // The label is left-justified in 22 columns, followed by one space. For example, "Lock" with
    // "yes" becomes "Lock", then 18 spaces, a space and "yes". snprintf cuts any line past 255
    // characters and still terminates it.
    char line[256];
    std::snprintf(line, sizeof line, "%-22s %s\n", label, value.c_str());
    out += line;
}

// These are the JSON names of the packet counters. QJsonObject keeps its keys sorted, so the
// printed order is alphabetical whatever the order of this table.
constexpr std::pair<PacketCounter, const char*> kCounters[] = {
    {PacketCounter::EthTxPackets, "ethTxPackets"}, {PacketCounter::EthDropped, "ethDropped"},
    {PacketCounter::EthRxPackets, "ethRxPackets"}, {PacketCounter::EthRxErrors, "ethRxErrors"},
    {PacketCounter::EthTxErrors, "ethTxErrors"},   {PacketCounter::DvbAccepted, "dvbAccepted"},
    {PacketCounter::DvbFelLoss, "dvbFelLoss"},     {PacketCounter::DvbBadSync, "dvbBadSync"},
};

// Walks all kPidEntryCount slots and keeps the PID of each non-empty slot in slot order, so gaps
// in the table leave no entries.
std::vector<std::uint16_t> ListedPidsOfStatus(const StatusPacket& packet) {
    std::vector<std::uint16_t> pids;
    for (std::size_t i = 0; i < kPidEntryCount; ++i) {
        const std::uint16_t slot = packet.pidSlot(i);
        if (!IsEmptyPidSlot(slot)) {
            pids.push_back(PidOfSlot(slot));
        }
    }
    return pids;
}

// Removes leading spaces only. For example, "  27.500" becomes "27.500", and an all-space string
// becomes empty.
std::string Trimmed(std::string text) {
    const std::size_t first = text.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : text.substr(first);
}

// The status panel's bar in percent, or none without a reading.
QJsonValue StrengthJson(std::uint8_t signalLevel) {
    const auto percent = StrengthPercentOf(signalLevel);
    // A missing reading becomes JSON null rather than 0, so a script can tell it apart from an
    // empty bar.
    return percent ? QJsonValue(*percent) : QJsonValue(QJsonValue::Null);
}

std::string StrengthText(std::uint8_t signalLevel) {
    const auto percent = StrengthPercentOf(signalLevel);
    return percent ? std::to_string(*percent) + "%" : std::string("no reading");
}

const char* PolarityText(std::uint8_t lnbFlags) {
    // Only the horizontal bit is tested, so any other flags read as vertical, including while LNB
    // power is off.
    return (lnbFlags & kLnbHorizontal) != 0 ? "horizontal" : "vertical";
}

const char* BandText(std::uint8_t lnbFlags) {
    // A clear high-band bit reads as low whatever else is set.
    return (lnbFlags & kLnbHighBand) != 0 ? "high" : "low";
}

}  // namespace

// The index is the position among the valid entries, and the caller decides whether this entry is
// the selected one.
QJsonObject ReceiverJson(const DeviceEntry& entry, std::size_t index, bool selected) {
    return {
        {"index", static_cast<qint64>(index)}, {"mac", Mac(entry.macAddress)},
        {"ip", Ipv4(entry.ipAddress)},         {"statusPort", entry.statusPort},
        {"deviceType", entry.deviceType},      {"selected", selected},
    };
}

std::string ReceiverText(const DeviceEntry& entry) {
    return FormatMac(entry.macAddress) + " (" + FormatIpv4(entry.ipAddress) + "), status port " +
           FormatStatusPortForList(entry.statusPort);
}

QJsonObject DeviceListJson(const DeviceListFile& list) {
    QJsonArray devices;
    const auto entries = list.devices.valid();
    // i counts valid entries only and is compared directly with selectedIndex. If selectedIndex is
    // past the end, no entry is marked.
    for (std::size_t i = 0; i < entries.size(); ++i) {
        devices.append(ReceiverJson(entries[i], i, i == list.selectedIndex));
    }
    return {{"selectedIndex", static_cast<qint64>(list.selectedIndex)}, {"devices", devices}};
}

std::string DeviceListText(const DeviceListFile& list) {
    const auto entries = list.devices.valid();
    if (entries.empty()) {
        return "No receivers listed.\n";
    }
    std::string out = "  #  MAC Address        IP Address       Status Port\n";
    for (std::size_t i = 0; i < entries.size(); ++i) {
        char line[160];
        std::snprintf(
            line, sizeof line, "%c %2zu  %s  %-15s  %s\n", i == list.selectedIndex ? '*' : ' ', i,
            FormatMac(entries[i].macAddress).c_str(), FormatIpv4(entries[i].ipAddress).c_str(),
            FormatStatusPortForList(entries[i].statusPort).c_str());
        out += line;
    }
    return out;
}

QJsonObject StatusJson(const StatusReport& report) {
    const StatusPacket& p = report.packet;
    QJsonArray pids;
    for (const std::uint16_t pid : ListedPidsOfStatus(p)) {
        pids.append(pid);
    }
    QJsonObject counters;
    for (const auto& [counter, name] : kCounters) {
        counters.insert(name, p.counter(counter));
    }
    const std::uint8_t lnb = p.lnbFlags();
    const std::uint8_t lock = p.lockFlags();
    // symbolRate()/1000.0 and frequency()/10.0 give Msps and MHz, so a raw frequency of 12345
    // becomes 1234.5. Unlike StatusText, these RF fields are always present, and scripts must
    // check rfReportValid to know whether they mean anything.
    return {
        {"receiver", ReceiverJson(report.entry, report.index, report.selected)},
        {"receivedAt", Text(report.receivedAt)},
        {"receiverIp", Ipv4(report.entry.ipAddress)},
        {"subnetMask", Ipv4(p.subnetMask())},
        {"defaultGateway", Ipv4(p.defaultGateway())},
        {"statusDestIp", Ipv4(p.statusDestIp())},
        {"destUdpPort", p.destUdpPort()},
        {"igmpFilter", (p.netFlags() & kNetIgmpFilter) != 0},
        {"netCode", p.netCode()},
        {"receiverMac", Mac(p.receiverMac())},
        {"dvbMac", Mac(p.dvbMac())},
        {"rfReportValid", p.rfReportHigh() == kRfReportValid},
        {"symbolRateMsps", p.symbolRate() / 1000.0},
        {"frequencyMhz", p.frequency() / 10.0},
        {"lnbPower", (lnb & kLnbPowerOn) != 0},
        {"polarity", PolarityText(lnb)},
        {"band", BandText(lnb)},
        {"codeRate", CodeRateText(p.codeRate())},
        {"viterbiBer", p.viterbiBer()},
        {"uncorrectable", p.uncorrectable()},
        {"uncorrectableTotal", static_cast<qint64>(report.uncorrectableTotal)},
        {"signalLevel", p.signalLevel()},
        {"strength", StrengthJson(p.signalLevel())},
        {"signal", (lock & kLockSignal) != 0},
        {"lock", (lock & kLockLocked) != 0},
        {"lnbFault", (lock & kLockLnbFault) != 0},
        {"pids", pids},
        {"counters", counters},
        {"dspFirmware", p.dspFirmware()},
        {"ucFirmware", p.ucFirmware()},
    };
}

std::string StatusText(const StatusReport& report) {
    const StatusPacket& p = report.packet;
    const std::uint8_t lnb = p.lnbFlags();
    const std::uint8_t lock = p.lockFlags();
    std::string out;
    AppendField(out, "Receiver", ReceiverText(report.entry));
    AppendField(out, "Received at", report.receivedAt);
    AppendField(out, "Receiver IP Address", FormatIpv4(report.entry.ipAddress));
    AppendField(out, "Default Gateway", FormatIpv4(p.defaultGateway()));
    AppendField(out, "Subnet Mask", FormatIpv4(p.subnetMask()));
    AppendField(out, "Status Destination IP", FormatIpv4(p.statusDestIp()));
    AppendField(out, "Destination UDP Port", std::to_string(p.destUdpPort()));
    AppendField(out, "DVB MAC Address", FormatMac(p.dvbMac()));
    AppendField(out, "IGMP Filter Enabled", YesNo((p.netFlags() & kNetIgmpFilter) != 0));
    // The eight RF lines appear only when the report's high byte marks it valid. Otherwise a
    // single "Satellite" line stands in for all of them.
    if (p.rfReportHigh() == kRfReportValid) {
        AppendField(out, "Symbol Rate (Msps)", Trimmed(FormatSymbolRate(p.symbolRate())));
        AppendField(out, "Frequency (MHz)", Trimmed(FormatFrequency(p.frequency())));
        AppendField(out, "Viterbi Code Rate", CodeRateText(p.codeRate()));
        AppendField(out, "Viterbi BER", FormatBer(p.viterbiBer()));
        // This is the report's running total, not the packet's own uncorrectable count.
        AppendField(out, "Uncorrectable Errors", std::to_string(report.uncorrectableTotal));
        AppendField(out, "Signal", YesNo((lock & kLockSignal) != 0));
        AppendField(out, "Lock", YesNo((lock & kLockLocked) != 0));
        AppendField(out, "Strength", StrengthText(p.signalLevel()));
    } else {
        AppendField(out, "Satellite", "no RF report in this status");
    }
    AppendField(out, "LNB Power", YesNo((lnb & kLnbPowerOn) != 0));
    AppendField(out, "LNB Fault", YesNo((lock & kLockLnbFault) != 0));
    // The polarity and band lines appear only while LNB power is on, because their bits are read
    // as vertical and low when the flags are clear.
    if ((lnb & kLnbPowerOn) != 0) {
        AppendField(out, "Polarity",
                    (lnb & kLnbHorizontal) != 0 ? "Horizontal/Left" : "Vertical/Right");
        AppendField(out, "Band", (lnb & kLnbHighBand) != 0 ? "High" : "Low");
    }
    std::string pids;
    for (const std::uint16_t pid : ListedPidsOfStatus(p)) {
        // PID rows are joined with ", " in slot order. "none" is printed only when every slot is
        // empty.
        pids += (pids.empty() ? "" : ", ") + PidRowText(pid);
    }
    AppendField(out, "Selected Contents", pids.empty() ? "none" : pids);
    return out;
}

// Gives one line per status for --watch, ending in a newline. Without a valid RF report, the RF
// part is replaced by "no RF report".
std::string StatusLine(const StatusReport& report) {
    const StatusPacket& p = report.packet;
    const std::uint8_t lock = p.lockFlags();
    std::string line = report.receivedAt + "  " + FormatMac(report.entry.macAddress) + "  " +
                       FormatIpv4(report.entry.ipAddress);
    if (p.rfReportHigh() == kRfReportValid) {
        line += "  " + Trimmed(FormatSymbolRate(p.symbolRate())) + " Msps  " +
                Trimmed(FormatFrequency(p.frequency())) + " MHz  signal " +
                YesNo((lock & kLockSignal) != 0) + "  lock " + YesNo((lock & kLockLocked) != 0) +
                "  strength " + StrengthText(p.signalLevel()) + "  BER " +
                FormatBer(p.viterbiBer()) + "  uncorrectable " +
                std::to_string(report.uncorrectableTotal);
    } else {
        line += "  no RF report";
    }
    return line + "\n";
}

std::string NowIsoText() {
    const QDateTime now = QDateTime::currentDateTime();
    // Converting to a fixed-offset time with the current local offset makes the ISO text carry
    // that offset along with the milliseconds.
    return now.toOffsetFromUtc(now.offsetFromUtc()).toString(Qt::ISODateWithMs).toStdString();
}

QJsonObject PidTableJson(const PidTable& table) {
    QJsonArray pids;
    for (const PidEntry& entry : table.entries) {
        // Unused entries are skipped. The raw word is kept so that bits other than the MPE flag
        // stay visible to scripts.
        if (entry.used()) {
            pids.append(QJsonObject{{"pid", entry.pid()},
                                    {"mpe", (entry.pidWord & kPidWordMpeFlag) != 0},
                                    {"word", entry.pidWord}});
        }
    }
    return {{"pids", pids}};
}

std::string PidTableText(const PidTable& table) {
    std::string out;
    for (const PidEntry& entry : table.entries) {
        if (entry.used()) {
            out += PidRowText(entry.pid());
            out += (entry.pidWord & kPidWordMpeFlag) != 0 ? "  MPE\n" : "\n";
        }
    }
    // When no entry is used, the output is a single "No PIDs." line rather than empty text.
    return out.empty() ? "No PIDs.\n" : out;
}

QJsonObject DvbMacJson(const DvbMacForm& form, const MacAddress& factoryMac,
                       const Ipv4Address& receiverIp) {
    return {
        {"mode", DvbMacModeText(form.mode)}, {"currentMac", Text(form.currentMac)},
        {"staticMac", Text(form.staticMac)}, {"hubIp", Ipv4(form.hubAddress)},
        {"factoryMac", Mac(factoryMac)},     {"receiverIp", Ipv4(receiverIp)},
    };
}

std::string DvbMacText(const DvbMacForm& form, const MacAddress& factoryMac,
                       const Ipv4Address& receiverIp) {
    std::string out;
    AppendField(out, "Current DVB MAC:", form.currentMac);
    AppendField(out, "Factory MAC:", FormatMac(factoryMac));
    AppendField(out, "Receiver IP:", FormatIpv4(receiverIp));
    AppendField(out, "DVB MAC Mode", DvbMacModeText(form.mode));
    AppendField(out, "Satellite Hub IP:", FormatIpv4(form.hubAddress));
    AppendField(out, "Static DVB MAC:", form.staticMac);
    return out;
}

QJsonObject NetworkSettingsJson(const NetworkSettings& settings) {
    return {
        {"receiverIp", Ipv4(settings.receiverIp)},
        {"subnetMask", Ipv4(settings.subnetMask)},
        {"defaultGateway", Ipv4(settings.defaultGateway)},
        {"statusDestIp", Ipv4(settings.statusDestIp)},
        {"statusPort", settings.statusDestPort},
        {"destUdpPort", settings.destUdpPort},
        {"igmpFilter", (settings.options & kOptionIgmpFilter) != 0},
    };
}

QJsonObject RfSettingsJson(const RfSettings& settings) {
    // The same scaling as StatusJson: symbolRate / 1000 for Msps and frequency / 10 for MHz.
    return {
        {"symbolRateMsps", settings.symbolRate / 1000.0},
        {"frequencyMhz", settings.frequency / 10.0},
        {"lnbPower", (settings.flags & kLnbPowerOn) != 0},
        {"polarity", PolarityText(settings.flags)},
        {"band", BandText(settings.flags)},
    };
}

std::string JsonText(const QJsonObject& object, bool compact) {
    QByteArray text =
        QJsonDocument(object).toJson(compact ? QJsonDocument::Compact : QJsonDocument::Indented);
    // Qt's compact output has no trailing newline, while indented output has one. The check adds a
    // newline only where it is missing, so both forms end in exactly one.
    if (!text.endsWith('\n')) {
        text.append('\n');
    }
    return text.toStdString();
}

}  // namespace q58::ctl
