// Signal history: the memory of a full day, the cost of one sample, and one repaint of the
// history chart at the largest size a screen gives it.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <cstdint>

#include "formats/status_layout.h"
#include "formats/status_packet.h"
#include "run_benchmarks.h"
#include "status/signal_history.h"
#include "status/widgets/history_chart.h"
#include "status/widgets/history_page.h"

namespace q58 {
namespace {

constexpr std::int64_t kEpochMs = 1768478400000;
constexpr std::int64_t kDaySeconds = 24 * 3600;

StatusPacket PacketWith(std::uint8_t signalLevel, std::uint8_t lockFlags, std::uint8_t errors) {
    StatusFields fields;
    fields.receiverMac = {0x02, 0x51, 0x58, 0x00, 0x00, 0x00};
    fields.SetRfReport(kRfReportValid);
    fields.signalLevel = signalLevel;
    fields.lockFlags = lockFlags;
    fields.berMantissa = 25;
    fields.berExponent = 6;
    fields.uncorrectable = errors;
    return StatusPacket::FromDatagram(WriteStatusDatagram(fields));
}

// A day and an hour of one datagram per second, with the lock lost for a few seconds every
// quarter of an hour and a minute of silence every two hours.
void FillDay(SignalHistory& history) {
    const StatusPacket good = PacketWith(105, kLockSignal | kLockLocked, 0);
    const StatusPacket bad = PacketWith(180, kLockSignal, 12);
    for (std::int64_t second = 0; second < kDaySeconds + 3600; ++second) {
        if (second % 7200 < 60) {
            continue;
        }
        const bool lost = second % 900 < 5;
        history.Add(lost ? bad : good, static_cast<std::uint32_t>(second * 1000));
    }
}

void BM_HistoryFullDayMemory(benchmark::State& state) {
    for (auto _ : state) {
        SignalHistory history([] { return kEpochMs; });
        benchmark::DoNotOptimize(&history);
    }
    state.counters["ring_bytes"] = static_cast<double>(SignalHistory::RingBytes());
    state.counters["object_bytes"] = static_cast<double>(sizeof(SignalHistory));
    state.counters["slot_bytes"] = static_cast<double>(sizeof(HistorySlot));
}
BENCHMARK(BM_HistoryFullDayMemory);

// One datagram a second, so every sample opens a new slot at seconds and rolls the others.
void BM_HistoryAddSample(benchmark::State& state) {
    SignalHistory history([] { return kEpochMs; });
    FillDay(history);
    const StatusPacket packet = PacketWith(110, kLockSignal | kLockLocked, 1);
    auto tick = static_cast<std::uint32_t>((kDaySeconds + 3600) * 1000);
    for (auto _ : state) {
        tick += 1000;
        history.Add(packet, tick);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HistoryAddSample);

// Several datagrams in the same second merge into the slots already open.
void BM_HistoryAddSampleSameSecond(benchmark::State& state) {
    SignalHistory history([] { return kEpochMs; });
    const StatusPacket packet = PacketWith(110, kLockSignal | kLockLocked, 1);
    history.Add(packet, 0);
    for (auto _ : state) {
        history.Add(packet, 10);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HistoryAddSampleSameSecond);

// The chart of a full day at 2560 x 1440, for each range the page offers.
void BM_HistoryRepaint(benchmark::State& state) {
    SignalHistory history([] { return kEpochMs; });
    FillDay(history);
    const HistoryRangeChoice& choice =
        kHistoryRangeChoices[static_cast<std::size_t>(state.range(0))];
    const HistoryRange range = NewestRange(history, choice.resolution, choice.slotCount);
    QImage image(2560, 1440, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter painter(&image);
        PaintHistoryChart(painter, image.rect(), history, range, choice.slotCount);
    }
    state.SetLabel(choice.label);
}
BENCHMARK(BM_HistoryRepaint)
    ->DenseRange(0, kHistoryRangeChoices.size() - 1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace q58

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    return q58::RunBenchmarks(argc, argv);
}
