#pragma once

// The datagrams the console sends to a receiver, and the PID table image it gets back.
// Values are held in host order; builders write the wire's big-endian form.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "formats/address_text.h"
#include "formats/byte_order.h"
#include "formats/field_list.h"

namespace q58 {

inline constexpr std::uint16_t kNetworkSettingsPort = 6517;
inline constexpr std::uint16_t kPidTablePort = 6519;
inline constexpr std::uint16_t kRfSettingsPort = 6531;
inline constexpr std::uint16_t kResetPort = 39321;

inline constexpr std::size_t kNetworkSettingsSize = 22;
inline constexpr std::size_t kRfSettingsSize = 6;
inline constexpr std::size_t kPidTableRequestSize = 2;
inline constexpr std::size_t kPidTableImageSize = 130;
inline constexpr std::size_t kResetCommandSize = 4;
inline constexpr std::size_t kPidEntryCount = 16;
inline constexpr std::size_t kPidEntrySize = 8;
inline constexpr std::size_t kPidHeaderSize = 2;

inline constexpr std::uint8_t kNetworkCommandCode = 5;
inline constexpr std::uint8_t kRfCommandCode = 8;
inline constexpr std::uint16_t kDefaultDestUdpPort = 9001;
inline constexpr std::uint8_t kOptionIgmpFilter = 0x04;
inline constexpr std::uint16_t kPidWordEmpty = 0x1FFF;
inline constexpr std::uint16_t kPidWordMpeFlag = 0x2000;
inline constexpr std::uint16_t kPidTableRequestCode = 1;
inline constexpr std::uint16_t kPidTableUploadCode = 2;

using NetworkSettingsCommand = std::array<std::uint8_t, kNetworkSettingsSize>;
using RfSettingsCommand = std::array<std::uint8_t, kRfSettingsSize>;
using PidTableRequest = std::array<std::uint8_t, kPidTableRequestSize>;
using PidTableImage = std::array<std::uint8_t, kPidTableImageSize>;
using ResetCommand = std::array<std::uint8_t, kResetCommandSize>;

struct NetworkSettings {
    Ipv4Address statusDestIp{};
    Ipv4Address subnetMask{};
    Ipv4Address defaultGateway{};
    std::uint16_t destUdpPort = kDefaultDestUdpPort;
    Ipv4Address receiverIp{};
    std::uint16_t statusDestPort = 0;
    std::uint8_t code = kNetworkCommandCode;
    std::uint8_t options = 0;

    friend bool operator==(const NetworkSettings&, const NetworkSettings&) = default;
};

struct RfSettings {
    std::uint16_t symbolRate = 0;  // ksym/s
    std::uint16_t frequency = 0;   // 100 kHz units
    std::uint8_t flags = 0;        // LNB power, horizontal/left, high band
    std::uint8_t code = kRfCommandCode;

    friend bool operator==(const RfSettings&, const RfSettings&) = default;
};

struct PidEntry {
    std::array<std::uint8_t, 4> opaque{};
    std::uint16_t word = 0;
    std::uint16_t pidWord = kPidWordEmpty;  // bits 0..12 PID, bit 13 MPE flag

    bool used() const { return (pidWord & kPidWordEmpty) != kPidWordEmpty; }
    std::uint16_t pid() const { return pidWord & kPidWordEmpty; }

    friend bool operator==(const PidEntry&, const PidEntry&) = default;
};

struct PidTable {
    // Kept as received; the console does not interpret it.
    std::array<std::uint8_t, 2> header{};
    std::array<PidEntry, kPidEntryCount> entries{};

    friend bool operator==(const PidTable&, const PidTable&) = default;
};

// The three block layouts, shared by the datagrams (big-endian) and the settings record
// (little-endian). The PID table's header bytes are copied as they are in both directions.
// clang-format off
inline constexpr auto kNetworkSettingsLayout =
    layout::Describe<NetworkSettings, kNetworkSettingsSize>(
        layout::Bytes(0, &NetworkSettings::statusDestIp),
        layout::Bytes(4, &NetworkSettings::subnetMask),
        layout::Bytes(8, &NetworkSettings::defaultGateway),
        layout::Number(12, &NetworkSettings::destUdpPort),
        layout::Bytes(14, &NetworkSettings::receiverIp),
        layout::Number(18, &NetworkSettings::statusDestPort),
        layout::Number(20, &NetworkSettings::code),
        layout::Number(21, &NetworkSettings::options));
static_assert(kNetworkSettingsLayout.CoversEachByteOnce());

inline constexpr auto kRfSettingsLayout = layout::Describe<RfSettings, kRfSettingsSize>(
    layout::Number(0, &RfSettings::symbolRate),
    layout::Number(2, &RfSettings::frequency),
    layout::Number(4, &RfSettings::flags),
    layout::Number(5, &RfSettings::code));
static_assert(kRfSettingsLayout.CoversEachByteOnce());

inline constexpr auto kPidEntryLayout = layout::Describe<PidEntry, kPidEntrySize>(
    layout::Bytes(0, &PidEntry::opaque),
    layout::Number(4, &PidEntry::word),
    layout::Number(6, &PidEntry::pidWord));
static_assert(kPidEntryLayout.CoversEachByteOnce());

inline constexpr auto kPidTableLayout = layout::Describe<PidTable, kPidTableImageSize>(
    layout::Bytes(0, &PidTable::header),
    layout::Repeated(2, &PidTable::entries, kPidEntryLayout));
static_assert(kPidTableLayout.CoversEachByteOnce());
// clang-format on

// Dialog values to wire units. Symbol rate: truncate(ceil(msps * 10000) * 0.1) in double
// precision. Frequency: truncate(floor(mhz * 10)), from the single-precision value the
// dialog holds.
std::uint16_t EncodeSymbolRate(double msps);
std::uint16_t EncodeFrequency(float mhz);

NetworkSettingsCommand BuildNetworkSettingsCommand(const NetworkSettings& settings);
RfSettingsCommand BuildRfSettingsCommand(const RfSettings& settings);
PidTableRequest BuildPidTableRequest();
// Upload form: header 0x00 0x02, entry words big-endian.
PidTableImage BuildPidTableImage(const PidTable& table);
ResetCommand BuildResetCommand();

// Reply form: exactly 130 bytes; entry words to host order, and every empty entry's PID word
// normalised to exactly 0x1FFF.
std::optional<PidTable> ParsePidTableImage(std::span<const std::uint8_t> reply);

}  // namespace q58
