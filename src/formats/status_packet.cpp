/*
 * Turns a received status datagram into a StatusPacket and status values into the text and bar
 * positions the panel shows. FromDatagram decodes the big-endian wire words once into fields_,
 * then rewrites bytes_ with the same fields in little-endian order, so the stored bytes match the
 * console's files. Accessors then read either the decoded fields or the converted bytes. The free
 * helpers format symbol rate, frequency, code rate and BER, and map a raw signal level onto the
 * strength bar.
 */
#include "formats/status_packet.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "formats/byte_order.h"

namespace q58 {
namespace {

template <std::size_t N>
std::array<std::uint8_t, N> CopyBytes(std::span<const std::uint8_t> bytes, std::size_t offset) {
    std::array<std::uint8_t, N> out{};
    // No bounds check: the caller must keep offset + N within the span, as ReceiverMacOf does with
    // 48 + 6 = 54 of 138 bytes.
    std::copy_n(bytes.begin() + offset, N, out.begin());
    return out;
}

}  // namespace

StatusPacket StatusPacket::FromDatagram(std::span<const std::uint8_t, kStatusPacketSize> datagram) {
    StatusPacket packet;
    // Read first, then write the same fields back little-endian: bytes_ ends up differing from the
    // datagram only in its 16-bit words.
    packet.fields_ = kStatusLayout.Read(datagram, ByteOrder::Big);
    kStatusLayout.Write(packet.bytes_, packet.fields_, ByteOrder::Little);
    return packet;
}

std::uint16_t StatusPacket::counter(PacketCounter which) const {
    const auto index = static_cast<std::size_t>(which);
    // An index past the eighth counter reads as 0 rather than outside the array.
    return index < kPacketCounterCount ? fields_.counters[index] : 0;
}

std::uint16_t StatusPacket::pidSlot(std::size_t index) const {
    // An out-of-range slot reads as kEmptyPid, so callers treat it like an empty slot.
    return index < kPidSlotCount ? fields_.pidSlots[index] : kEmptyPid;
}

double StatusPacket::viterbiBer() const {
    // Mantissa 250 with exponent 7 gives 250 / 10^7 = 2.5e-5.
    return static_cast<double>(berMantissa()) / std::pow(10.0, berExponent());
}

MacAddress ReceiverMacOf(std::span<const std::uint8_t, kStatusPacketSize> datagram) {
    return CopyBytes<6>(datagram, kReceiverMacOffset);
}

std::string FormatSymbolRate(std::uint16_t ksps) {
    char text[32];
    // Scaled to Msym/s: 27500 ksym/s prints as "27.500".
    std::snprintf(text, sizeof text, "%6.3f", ksps * 0.001);
    return text;
}

std::string FormatFrequency(std::uint16_t hundredKhz) {
    char text[32];
    // Scaled to MHz: 11785 prints as "1178.5"; the largest value, 65535, gives "6553.5".
    std::snprintf(text, sizeof text, "%6.1f", hundredKhz * 0.1);
    return text;
}

const char* CodeRateText(std::uint8_t codeRate) {
    static constexpr std::array<const char*, 5> kTexts = {"1/2", "2/3", "3/4", "7/8", "5/6"};
    // A code rate past the table shows as "7/8" rather than indexing beyond it.
    return codeRate < kTexts.size() ? kTexts[codeRate] : "7/8";
}

std::string FormatBer(double ber) {
    char text[64];
    std::snprintf(text, sizeof text, "%4.2e", ber);
    std::string formatted = text;
    // The BER text keeps a three-digit exponent everywhere so the panel's column never shifts;
    // this C library writes only two when two suffice.
    const std::size_t e = formatted.find('e');
    // Returns the text unchanged when it has no 'e' or nothing after its sign.
    if (e == std::string::npos || e + 2 >= formatted.size()) {
        return formatted;  // inf or nan
    }
    const std::size_t digitsStart = e + 2;
    const std::size_t digits = formatted.size() - digitsStart;
    if (digits < 3) {
        // "2.50e-05" has e at 4, so digits start at 6 and number two; one '0' is inserted, giving
        // "2.50e-005".
        formatted.insert(digitsStart, 3 - digits, '0');
    }
    return formatted;
}

int StrengthBarPosition(std::uint8_t signalLevel) {
    constexpr std::uint8_t kNoReading = 0xFF;
    constexpr std::uint8_t kFullBelow = 95;
    constexpr int kBeyondFull = 110;
    if (signalLevel == kNoReading) {
        return 0;
    }
    if (signalLevel < kFullBelow) {
        return kBeyondFull;
    }
    struct Point {
        double level;
        double position;
    };
    // From the top: (112, 254] uses the first pair, (105, 112] the second, [95, 105] the third.
    constexpr std::array<Point, 4> kPoints = {{{254, 10}, {112, 65}, {105, 80}, {95, 100}}};
    // Level 108 is not above 112 but is above 105, so segment 1: 80 + (108 - 105) * (65 - 80) /
    // (112 - 105) = 73.57, returned as 73.
    std::size_t segment = 2;
    if (signalLevel > kPoints[1].level) {
        segment = 0;
    } else if (signalLevel > kPoints[2].level) {
        segment = 1;
    }
    const Point& high = kPoints[segment];
    const Point& low = kPoints[segment + 1];
    const double position = low.position + (signalLevel - low.level) *
                                               (high.position - low.position) /
                                               (high.level - low.level);
    return static_cast<int>(position);
}

}  // namespace q58
