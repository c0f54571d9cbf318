#pragma once

// The selected receiver's signal over the last day, kept from every status datagram the console
// stores: per second for the last hour, per 10 s for the last six hours and per minute for the
// last day. Each resolution is a ring of fixed size allocated once, so the memory is known before
// the first datagram arrives and never grows. A slot that no datagram reached stays a gap.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <vector>

#include "formats/address_text.h"
#include "formats/status_packet.h"

namespace q58 {

enum class HistoryResolution { Seconds, TenSeconds, Minutes };
inline constexpr std::size_t kHistoryResolutionCount = 3;

struct HistoryResolutionInfo {
    std::int64_t slotSeconds;
    std::size_t slotCount;
};

// One hour of seconds, six hours of 10 s slots, a day of minutes.
constexpr HistoryResolutionInfo InfoOf(HistoryResolution resolution) {
    switch (resolution) {
        case HistoryResolution::Seconds:
            return {1, 3600};
        case HistoryResolution::TenSeconds:
            return {10, 2160};
        case HistoryResolution::Minutes:
            return {60, 1440};
    }
    return {1, 0};
}

// The signal strength in percent of the panel's bar for a raw level, clamped to 0..100, or none
// for the level that means no reading.
std::optional<std::uint8_t> StrengthPercentOf(std::uint8_t signalLevel);

// What the datagrams of one slot said. Counts saturate rather than wrap, so a flood of datagrams
// can only flatten an average, never turn it into nonsense.
struct HistorySlot {
    std::uint16_t statusCount = 0;    // datagrams stored in the slot
    std::uint16_t rfCount = 0;        // of them with a valid RF report
    std::uint16_t strengthCount = 0;  // of those with a strength reading
    std::uint16_t signalCount = 0;    // with the signal bit set
    std::uint16_t lockedCount = 0;    // with the lock bit set
    std::uint8_t strengthWorst = std::numeric_limits<std::uint8_t>::max();
    std::uint32_t strengthSum = 0;
    std::uint32_t uncorrectable = 0;
    float berWorst = 0;
    double berSum = 0;

    // No status at all in the slot.
    bool isGap() const { return statusCount == 0; }
    bool hasRf() const { return rfCount != 0; }
    // Lost for any part of the slot, among the datagrams with an RF report.
    bool lostLock() const { return hasRf() && lockedCount < rfCount; }
    bool lostSignal() const { return hasRf() && signalCount < rfCount; }
    std::optional<double> strengthAverage() const;
    std::optional<std::uint8_t> strengthMinimum() const;
    std::optional<double> berAverage() const;
    std::optional<double> berMaximum() const;

    void Merge(const StatusPacket& packet);
};

class SignalHistory {
public:
    // Milliseconds since the Unix epoch: where the history pins its time axis when it starts.
    using WallClock = std::function<std::int64_t()>;

    explicit SignalHistory(WallClock wallClock = {});
    SignalHistory(const SignalHistory&) = delete;
    SignalHistory& operator=(const SignalHistory&) = delete;

    // The receiver the console now follows. Another MAC address than the history's empties it;
    // the same one (a receiver moved to a new address) keeps it.
    void Follow(const MacAddress& mac);
    // One stored datagram, received at that millisecond tick. A datagram of another receiver
    // than the history's starts a new history.
    void Add(const StatusPacket& packet, std::uint32_t tick);
    // Time passes without a datagram: the seconds up to the tick become gaps.
    void AdvanceTo(std::uint32_t tick);

    bool started() const { return started_; }
    const MacAddress& mac() const { return mac_; }
    // Bumped whenever the history empties, so that a reader knows its view is gone.
    std::uint64_t generation() const { return generation_; }
    // Epoch seconds of the first datagram and of the newest second reached.
    std::int64_t firstSecond() const { return firstSecond_; }
    std::int64_t newestSecond() const { return newestSecond_; }

    // A slot is numbered by its first epoch second divided by the resolution's slot length.
    static std::int64_t SlotOf(HistoryResolution resolution, std::int64_t epochSecond);
    // The newest slot a datagram has reached or the clock has passed.
    std::int64_t newestSlot(HistoryResolution resolution) const;
    // The oldest slot still held: the ring's length back from the newest, not before the start.
    std::int64_t oldestSlot(HistoryResolution resolution) const;
    // A gap for a slot outside what is held.
    HistorySlot At(HistoryResolution resolution, std::int64_t slot) const;

    // The memory the rings take, fixed at construction.
    static std::size_t RingBytes();

private:
    class Ring {
    public:
        explicit Ring(HistoryResolution resolution);
        void Clear();
        // Gaps for the slots skipped since the newest, then the datagram merged into the slot.
        void MoveTo(std::int64_t slot);
        HistorySlot& newest() { return slots_[Index(newestSlot_)]; }
        const HistorySlot* Find(std::int64_t slot) const;
        std::int64_t newestSlot() const { return newestSlot_; }
        HistoryResolution resolution() const { return resolution_; }

    private:
        std::size_t Index(std::int64_t slot) const;

        HistoryResolution resolution_;
        std::vector<HistorySlot> slots_;
        std::int64_t newestSlot_ = 0;
        bool empty_ = true;
    };

    void Start(const MacAddress& mac, std::uint32_t tick);
    void Empty();
    // Epoch second of a tick, counting the tick's wrap-arounds since the start.
    std::int64_t SecondAt(std::uint32_t tick);
    void MoveRingsTo(std::int64_t second);

    WallClock wallClock_;
    std::array<Ring, kHistoryResolutionCount> rings_;
    MacAddress mac_{};
    bool started_ = false;
    std::uint64_t generation_ = 0;
    // The start: its wall time and tick; elapsed ms accumulate as unsigned tick differences.
    std::int64_t startEpochMs_ = 0;
    std::uint32_t lastTick_ = 0;
    std::int64_t elapsedMs_ = 0;
    std::int64_t firstSecond_ = 0;
    std::int64_t newestSecond_ = 0;
};

}  // namespace q58
