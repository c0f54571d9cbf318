/*
 * Collects stored status datagrams into three rings of slots and answers queries over them. Start
 * pins the time axis to the wall clock. From then on, each tick becomes an epoch second through
 * the ticks elapsed since the start. Add moves every ring forward to that second, clearing the
 * slots it skipped, and merges the datagram into each ring's newest slot; AdvanceTo only moves the
 * rings. A datagram from another MAC address restarts everything, and each emptying bumps
 * generation. Find and At return nothing or a gap outside a ring's held window.
 */
#include "status/signal_history.h"

#include <algorithm>
#include <chrono>

namespace q58 {
namespace {

constexpr std::uint8_t kStrengthFull = 100;

void SaturatingIncrement(std::uint16_t& count) {
    if (count != std::numeric_limits<std::uint16_t>::max()) {
        ++count;
    }
}

void SaturatingAdd(std::uint32_t& sum, std::uint32_t value) {
    // Compares the value with the remaining headroom, so the sum never overflows: 4294967290 plus
    // 10 stays at the maximum.
    sum = value > std::numeric_limits<std::uint32_t>::max() - sum
              ? std::numeric_limits<std::uint32_t>::max()
              : sum + value;
}

std::int64_t FloorDivide(std::int64_t value, std::int64_t divisor) {
    const std::int64_t quotient = value / divisor;
    // C++ division truncates toward zero, so -1500 / 1000 gives -1. A nonzero remainder with
    // differing signs means one less, giving the floor -2.
    return (value % divisor != 0 && (value < 0) != (divisor < 0)) ? quotient - 1 : quotient;
}

std::int64_t SystemEpochMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace

std::optional<std::uint8_t> StrengthPercentOf(std::uint8_t signalLevel) {
    constexpr std::uint8_t kNoReading = 0xFF;
    if (signalLevel == kNoReading) {
        return std::nullopt;
    }
    return static_cast<std::uint8_t>(
        std::clamp(StrengthBarPosition(signalLevel), 0, static_cast<int>(kStrengthFull)));
}

std::optional<double> HistorySlot::strengthAverage() const {
    if (strengthCount == 0) {
        return std::nullopt;
    }
    // For example, 255 over three readings gives 85.0.
    return static_cast<double>(strengthSum) / strengthCount;
}

std::optional<std::uint8_t> HistorySlot::strengthMinimum() const {
    if (strengthCount == 0) {
        return std::nullopt;
    }
    return strengthWorst;
}

std::optional<double> HistorySlot::berAverage() const {
    if (rfCount == 0) {
        return std::nullopt;
    }
    return berSum / rfCount;
}

std::optional<double> HistorySlot::berMaximum() const {
    if (rfCount == 0) {
        return std::nullopt;
    }
    return berWorst;
}

void HistorySlot::Merge(const StatusPacket& packet) {
    SaturatingIncrement(statusCount);
    // Without a valid RF report the receiver's RF bytes mean nothing: the slot has status but
    // no reading.
    if (packet.rfReportHigh() != kRfReportValid) {
        return;
    }
    SaturatingIncrement(rfCount);
    if (const auto percent = StrengthPercentOf(packet.signalLevel())) {
        SaturatingIncrement(strengthCount);
        strengthSum += *percent;
        // strengthWorst starts at 255, so the first reading always replaces it. It is read only
        // through strengthMinimum, which needs strengthCount to be nonzero.
        strengthWorst = std::min(strengthWorst, *percent);
    }
    if ((packet.lockFlags() & kLockSignal) != 0) {
        SaturatingIncrement(signalCount);
    }
    if ((packet.lockFlags() & kLockLocked) != 0) {
        SaturatingIncrement(lockedCount);
    }
    // The datagram carries the errors since the previous one, so sums never see a counter's
    // reset or wrap.
    SaturatingAdd(uncorrectable, packet.uncorrectable());
    const double ber = packet.viterbiBer();
    // Every RF datagram adds a BER, matching the rfCount divisor in berAverage. Strength adds only
    // real readings, which is why it has its own count.
    berSum += ber;
    berWorst = std::max(berWorst, static_cast<float>(ber));
}

SignalHistory::Ring::Ring(HistoryResolution resolution)
    : resolution_(resolution), slots_(InfoOf(resolution).slotCount) {}

void SignalHistory::Ring::Clear() {
    std::fill(slots_.begin(), slots_.end(), HistorySlot{});
    empty_ = true;
}

std::size_t SignalHistory::Ring::Index(std::int64_t slot) const {
    const auto count = static_cast<std::int64_t>(slots_.size());
    // The second modulo maps negative slot numbers into the ring: slot -1 in 3600 slots gives ((-1
    // % 3600) + 3600) % 3600 = 3599.
    return static_cast<std::size_t>(((slot % count) + count) % count);
}

void SignalHistory::Ring::MoveTo(std::int64_t slot) {
    if (empty_) {
        empty_ = false;
        newestSlot_ = slot;
        slots_[Index(slot)] = {};
        return;
    }
    // A slot at or before the newest changes nothing, so the datagram merges into the current
    // newest slot.
    if (slot <= newestSlot_) {
        return;
    }
    // A silence longer than the ring leaves nothing but gaps: clear each slot once.
    const auto skipped =
        std::min<std::int64_t>(slot - newestSlot_, static_cast<std::int64_t>(slots_.size()));
    for (std::int64_t i = 1; i <= skipped; ++i) {
        slots_[Index(slot - skipped + i)] = {};
    }
    newestSlot_ = slot;
}

const HistorySlot* SignalHistory::Ring::Find(std::int64_t slot) const {
    // Only the window from newestSlot_ minus size plus one up to newestSlot_ is held; older
    // indexes have been reused.
    if (empty_ || slot > newestSlot_ ||
        slot <= newestSlot_ - static_cast<std::int64_t>(slots_.size())) {
        return nullptr;
    }
    return &slots_[Index(slot)];
}

SignalHistory::SignalHistory(WallClock wallClock)
    : wallClock_(wallClock ? std::move(wallClock) : WallClock(SystemEpochMs)),
      rings_{Ring(HistoryResolution::Seconds), Ring(HistoryResolution::TenSeconds),
             Ring(HistoryResolution::Minutes)} {}

std::size_t SignalHistory::RingBytes() {
    std::size_t slots = 0;
    for (const auto resolution :
         {HistoryResolution::Seconds, HistoryResolution::TenSeconds, HistoryResolution::Minutes}) {
        slots += InfoOf(resolution).slotCount;
    }
    // 3600 + 2160 + 1440 = 7200 slots in all.
    return slots * sizeof(HistorySlot);
}

void SignalHistory::Follow(const MacAddress& mac) {
    if (mac != mac_) {
        Empty();
        mac_ = mac;
    }
}

void SignalHistory::Empty() {
    for (Ring& ring : rings_) {
        ring.Clear();
    }
    started_ = false;
    ++generation_;
}

void SignalHistory::Start(const MacAddress& mac, std::uint32_t tick) {
    Empty();
    mac_ = mac;
    started_ = true;
    startEpochMs_ = wallClock_();
    lastTick_ = tick;
    elapsedMs_ = 0;
    // The floored start second is both the first and the newest second, so oldestSlot never
    // reaches back before it.
    firstSecond_ = FloorDivide(startEpochMs_, 1000);
    newestSecond_ = firstSecond_;
}

std::int64_t SignalHistory::SecondAt(std::uint32_t tick) {
    // Unsigned differences survive the tick's wrap; the history's own count never wraps.
    elapsedMs_ += static_cast<std::uint32_t>(tick - lastTick_);
    lastTick_ = tick;
    return FloorDivide(startEpochMs_ + elapsedMs_, 1000);
}

void SignalHistory::MoveRingsTo(std::int64_t second) {
    // A tick that went backwards cannot move time back: it counts for the newest second.
    newestSecond_ = std::max(newestSecond_, second);
    for (Ring& ring : rings_) {
        ring.MoveTo(SlotOf(ring.resolution(), newestSecond_));
    }
}

void SignalHistory::Add(const StatusPacket& packet, std::uint32_t tick) {
    const MacAddress mac = packet.receiverMac();
    // Start empties all rings, so a new receiver's first datagram never merges into the old
    // receiver's slots.
    if (!started_ || mac != mac_) {
        Start(mac, tick);
    }
    MoveRingsTo(SecondAt(tick));
    for (Ring& ring : rings_) {
        ring.newest().Merge(packet);
    }
}

void SignalHistory::AdvanceTo(std::uint32_t tick) {
    if (started_) {
        MoveRingsTo(SecondAt(tick));
    }
}

std::int64_t SignalHistory::SlotOf(HistoryResolution resolution, std::int64_t epochSecond) {
    return FloorDivide(epochSecond, InfoOf(resolution).slotSeconds);
}

std::int64_t SignalHistory::newestSlot(HistoryResolution resolution) const {
    return SlotOf(resolution, newestSecond_);
}

std::int64_t SignalHistory::oldestSlot(HistoryResolution resolution) const {
    const auto held = static_cast<std::int64_t>(InfoOf(resolution).slotCount);
    // Two minutes after the start, the seconds ring's newest minus 3599 lies before the first
    // second, so the first second's slot is the oldest.
    return std::max(newestSlot(resolution) - held + 1, SlotOf(resolution, firstSecond_));
}

HistorySlot SignalHistory::At(HistoryResolution resolution, std::int64_t slot) const {
    if (!started_) {
        return {};
    }
    const HistorySlot* found = rings_[static_cast<std::size_t>(resolution)].Find(slot);
    // Outside the held window, Find returns null and the caller gets an all-zero gap slot.
    return found ? *found : HistorySlot{};
}

}  // namespace q58
