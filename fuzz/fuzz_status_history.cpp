// Any run of status datagrams, at any ticks, through the signal history and its CSV: the rings
// stay within their slots, every held slot is consistent, and the CSV has one line per slot.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "formats/status_packet.h"
#include "status/history_csv.h"
#include "status/signal_history.h"

namespace {

// Each record: a 4-byte little-endian tick step, then a whole status datagram.
constexpr std::size_t kRecordSize = 4 + q58::kStatusPacketSize;
// A fixed millisecond value is returned by the history's clock, so a run depends only on its input
// bytes.
constexpr std::int64_t kEpochMs = 1768478400000;

// The held slots may span at most the resolution's slotCount. Within each slot the counts nest:
// rfCount is at most statusCount, and the locked, signal and strength counts are each at most
// rfCount. Any strength average must lie in 0 to 100.
void Check(const q58::SignalHistory& history, q58::HistoryResolution resolution) {
    const std::int64_t newest = history.newestSlot(resolution);
    const std::int64_t oldest = history.oldestSlot(resolution);
    if (newest - oldest + 1 > static_cast<std::int64_t>(q58::InfoOf(resolution).slotCount)) {
        std::abort();
    }
    for (std::int64_t slot = oldest; slot <= newest; ++slot) {
        const q58::HistorySlot held = history.At(resolution, slot);
        if (held.rfCount > held.statusCount || held.lockedCount > held.rfCount ||
            held.signalCount > held.rfCount || held.strengthCount > held.rfCount) {
            std::abort();
        }
        if (const auto strength = held.strengthAverage();
            strength && (*strength < 0 || *strength > 100)) {
            std::abort();
        }
    }
    // For the newest 120 slots the CSV has one more newline than it has rows. A range of slots 10
    // to 129 gives 120 rows and 121 newlines. An empty range, where last is below first, clamps to
    // 0 rows, and exactly one line is then expected.
    const q58::HistoryRange range = q58::NewestRange(history, resolution, 120);
    const std::string csv = q58::HistoryCsvText(history, range);
    const auto lines = std::count(csv.begin(), csv.end(), '\n');
    const std::int64_t rows = std::max<std::int64_t>(0, range.lastSlot - range.firstSlot + 1);
    if (lines != rows + 1) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    q58::SignalHistory history([] { return kEpochMs; });
    std::uint32_t tick = 0;
    // A trailing partial record shorter than kRecordSize is ignored.
    for (std::size_t at = 0; at + kRecordSize <= size; at += kRecordSize) {
        // The bytes are read little-endian: 01 02 00 00 gives 513. The top byte is cast before the
        // 24-bit shift so the shift is done unsigned.
        const std::uint32_t step = data[at] | (data[at + 1] << 8) | (data[at + 2] << 16) |
                                   (static_cast<std::uint32_t>(data[at + 3]) << 24);
        // The tick is unsigned, so a large sum wraps modulo 2^32 and the history also sees ticks
        // that go back.
        tick += step;
        q58::StatusDatagram datagram;
        std::copy_n(data + at + 4, datagram.size(), datagram.begin());
        // Odd steps advance the history before adding, and even ones only add, so both orders are
        // exercised. A step of 513 is odd and so advances first.
        if ((step & 1) != 0) {
            history.AdvanceTo(tick);
        }
        history.Add(q58::StatusPacket::FromDatagram(datagram), tick);
    }
    for (const auto resolution :
         {q58::HistoryResolution::Seconds, q58::HistoryResolution::TenSeconds,
          q58::HistoryResolution::Minutes}) {
        Check(history, resolution);
    }
    return 0;
}
