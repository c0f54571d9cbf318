/*
 * Tests for StatusTicker, which turns stored status datagrams into ticks that refresh a StatusView
 * and call each subscribed reader in turn. A datagram stored in ReceiverStatus can tick at once or
 * be held until the tick interval has passed. A timer is planned either for the moment a current
 * status lapses or, while a window watches, for the next regular tick. The fake-clock tests pin
 * these planned times exactly, and the last two run the real event loop to show that planned and
 * requested ticks actually fire.
 */
#include "status/status_ticker.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "platform/tick.h"
#include "status/receiver_status.h"
#include "status/signal_history.h"
#include "status/status_test_datagrams.h"
#include "support/event_pump.h"

namespace q58 {
namespace {

using test::DatagramBuilder;

class StatusTickerTest : public ::testing::Test {
protected:
    // Stores the default builder's datagram; ASSERT fails the test at once if ReceiverStatus
    // rejects it, so later expectations never run on an empty status.
    void Store() { ASSERT_TRUE(status.StoreStatus(DatagramBuilder().bytes())); }

    ReceiverStatus status;
    SignalHistory history;
    StatusTicker ticker{status, [] { return std::optional(Ipv4Address{10, 0, 0, 5}); }, &history};
};

class FakeClockTickerTest : public StatusTickerTest {
protected:
    // Pins the tick source at 90'000 ms so planned tick times can be compared as exact numbers.
    ScopedFakeClock clock{90'000};
};

TEST_F(FakeClockTickerTest, NothingIsPlannedWhileNoStatusArrivesAndNoWindowWatches) {
    std::uint64_t reads = 0;
    // The subscription must stay alive for the reader to be called; it ends when the Subscription
    // object ends or is cancelled.
    const StatusTicker::Subscription tray =
        ticker.Subscribe([&](const StatusView&, const StatusViewChanges&) { ++reads; });
    // A forced tick calls every reader even without a status, yet with no datagram and no watching
    // window nothing needs a later tick.
    ticker.TickNow();
    EXPECT_EQ(reads, 1u);
    EXPECT_FALSE(ticker.view().current());
    EXPECT_FALSE(ticker.tickPlanned());
}

TEST_F(FakeClockTickerTest, ADatagramTicksAtOnceOrWithinATickAndEveryOneReachesTheHistory) {
    const StatusTicker::Subscription panel =
        ticker.Subscribe([](const StatusView&, const StatusViewChanges&) {});
    Store();
    EXPECT_EQ(ticker.ticks(), 1u) << "the first datagram ticks at once";
    EXPECT_TRUE(ticker.view().current());
    EXPECT_EQ(ticker.view().fieldText(StatusField::ReceiverIp), "10.0.0.5");

    // At 90'100, only 100 ms after the tick at 90'000, both datagrams are held, and the planned
    // tick is counted from the newest store: 90'100 + kStatusTickMs.
    clock.Advance(100);
    Store();
    Store();
    EXPECT_EQ(ticker.ticks(), 1u) << "too soon: they wait for a tick";
    EXPECT_EQ(ticker.plannedTick(), 90'100 + kStatusTickMs);

    // At 90'200 the datagram ticks by itself, so kStatusTickMs is at most the 200 ms since the
    // last tick.
    clock.Advance(100);
    Store();
    EXPECT_EQ(ticker.ticks(), 2u) << "a tick later, the datagram ticks itself";
    std::uint32_t stored = 0;
    // Sums statusCount over every seconds slot, so the count covers all four stores, the two held
    // ones included.
    for (std::int64_t slot = history.oldestSlot(HistoryResolution::Seconds);
         slot <= history.newestSlot(HistoryResolution::Seconds); ++slot) {
        stored += history.At(HistoryResolution::Seconds, slot).statusCount;
    }
    EXPECT_EQ(stored, 4u);
}

TEST_F(FakeClockTickerTest, ACurrentStatusPlansOneTickForTheMomentItLapses) {
    Store();
    // The tick at 91'000 plans the lapse from the datagram's arrival at 90'000, not from the tick
    // time.
    clock.Advance(1000);
    ticker.TickNow();
    EXPECT_EQ(ticker.plannedTick(), 90'000 + kStatusFreshMs);
    clock.Advance(1000);
    Store();
    EXPECT_EQ(ticker.plannedTick(), 92'000 + kStatusFreshMs) << "the newest datagram counts";

    // 92'000 + kStatusFreshMs is reached exactly here, and the status counts as lapsed at that
    // moment.
    clock.Advance(kStatusFreshMs);
    ticker.TickNow();
    EXPECT_FALSE(ticker.view().current());
    EXPECT_FALSE(ticker.tickPlanned()) << "no window watches: nothing more";
}

TEST_F(FakeClockTickerTest, AWatchingWindowKeepsTheTickWhileNoStatusIsCurrent) {
    StatusTicker::Subscription panel =
        ticker.Subscribe([](const StatusView&, const StatusViewChanges&) {});
    panel.SetWatching(true);
    EXPECT_TRUE(ticker.tickPlanned()) << "the first tick is due at once";

    // While the status is current, datagrams drive the tick; the timer waits for the lapse.
    Store();
    // While a status is current, the planned time is its lapse and not the next regular tick.
    EXPECT_EQ(ticker.plannedTick(), 90'000 + kStatusFreshMs);

    clock.Advance(kStatusFreshMs);
    ticker.TickNow();
    // 94'000 comes from 90'000 + kStatusFreshMs, so this pins kStatusFreshMs at 4000 ms; after the
    // lapse the watching window brings back regular ticks.
    EXPECT_EQ(ticker.plannedTick(), 94'000 + kStatusTickMs);

    panel.SetWatching(false);
    EXPECT_FALSE(ticker.tickPlanned());
    panel.SetWatching(true);
    EXPECT_TRUE(ticker.tickPlanned());
    // Cancel ends the reader and its watch together, so the tick stops being planned.
    panel.Cancel();
    EXPECT_FALSE(ticker.tickPlanned()) << "a reader that is gone watches nothing";
}

TEST_F(FakeClockTickerTest, ReadersRunInOrderUntilTheirSubscriptionEnds) {
    std::vector<int> order;
    StatusTicker::Subscription first =
        ticker.Subscribe([&](const StatusView&, const StatusViewChanges&) { order.push_back(1); });
    // The second subscription sits in an optional so that reset() can end it while the first one
    // stays alive.
    std::optional<StatusTicker::Subscription> second =
        ticker.Subscribe([&](const StatusView&, const StatusViewChanges&) { order.push_back(2); });
    // Moving a subscription keeps the reader.
    StatusTicker::Subscription moved = std::move(first);
    ticker.TickNow();
    // Ending the second subscription between ticks removes only its reader, giving the order 1, 2
    // and then 1 again.
    second.reset();
    ticker.TickNow();
    EXPECT_EQ(order, (std::vector<int>{1, 2, 1}));
}

TEST_F(FakeClockTickerTest, AReaderMayEndItsOwnSubscriptionDuringATick) {
    int reads = 0;
    StatusTicker::Subscription self;
    // The lambda captures `self` by reference, so Cancel acts on the Subscription after the
    // assignment has stored it.
    self = ticker.Subscribe([&](const StatusView&, const StatusViewChanges&) {
        ++reads;
        self.Cancel();
    });
    ticker.TickNow();
    // The second tick must not call the reader that cancelled itself during the first.
    ticker.TickNow();
    EXPECT_EQ(reads, 1);
    EXPECT_FALSE(self.active());
}

TEST_F(FakeClockTickerTest, TextsAreMadeOnlyWhileAReaderWantsThem) {
    StatusTicker::Subscription tray =
        ticker.Subscribe([](const StatusView&, const StatusViewChanges&) {}, ViewDetail::Summary);
    Store();
    ticker.TickNow();
    EXPECT_TRUE(ticker.view().current());
    EXPECT_FALSE(status.newStatus());
    EXPECT_EQ(ticker.view().fieldText(StatusField::ReceiverIp), "");

    // Raising the detail builds the texts at once, without waiting for a tick.
    tray.SetDetail(ViewDetail::Texts);
    EXPECT_EQ(ticker.view().fieldText(StatusField::ReceiverIp), "10.0.0.5");
    tray.SetDetail(ViewDetail::Summary);

    // A panel that subscribes finds the texts made.
    ASSERT_TRUE(status.StoreStatus(DatagramBuilder().Gateway({10, 0, 0, 77}).bytes()));
    ticker.TickNow();
    // Under Summary the tick does not rebuild the texts, so the gateway from the earlier default
    // datagram stays shown.
    EXPECT_EQ(ticker.view().fieldText(StatusField::DefaultGateway), "10.0.0.254");
    const StatusTicker::Subscription panel =
        ticker.Subscribe([](const StatusView&, const StatusViewChanges&) {});
    // A new subscription at the full detail brings the texts up to date with the newest stored
    // datagram.
    EXPECT_EQ(ticker.view().fieldText(StatusField::DefaultGateway), "10.0.0.77");
}

TEST_F(StatusTickerTest, TheLapseTicksByItselfOnTheEventLoop) {
    bool lapsed = false;
    const StatusTicker::Subscription tray =
        ticker.Subscribe([&](const StatusView& view, const StatusViewChanges&) {
            // Latches the first view that is not current, since later ticks could otherwise hide
            // it.
            lapsed = lapsed || !view.current();
        });
    Store();
    ASSERT_TRUE(ticker.view().current());
    // Runs on the real clock, so the lapse timer has to fire on the event loop within six seconds.
    EXPECT_TRUE(test::PumpEventsUntil([&] { return lapsed; }, std::chrono::seconds(6)));
    EXPECT_FALSE(ticker.tickPlanned());
}

TEST_F(StatusTickerTest, ARequestedTickComesWithTheEventLoop) {
    const std::uint64_t before = ticker.ticks();
    ticker.RequestTick();
    // RequestTick does not tick synchronously; the count rises only once events are pumped.
    EXPECT_EQ(ticker.ticks(), before);
    EXPECT_TRUE(test::PumpEventsUntil([&] { return ticker.ticks() == before + 1; }));
}

}  // namespace
}  // namespace q58
